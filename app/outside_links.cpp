// Help, the About box and the Registration Application: everything of the
// main window that hands a request to the desktop.
#include <wx/notebook.h>

#include "about_dialog.h"
#include "commands.h"
#include "help_number.h"
#include "help_topics.h"
#include "main_window.h"
#include "option_dialog.h"
#include "register/ui/frame_view.h"

namespace corv {

void TFormMain::BindOutsideCommands() {
    OnCommand(wxID_HELP_CONTENTS, [this] { ShowHelpContents(); });
    OnCommand(wxID_HELP_INDEX, [this] { OpenHelpTopic(ActivePaneTopic()); });
    OnCommand(wxID_ABOUT, [this] { m_formAbout->Open(); });
    OnCommand(ID_EXTERN_APP, [this] { RunRegistrationApplication(); });
    // F1 asks for the focused control's topic; no other help system is asked.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_F1 || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        FormHelp(HelpNumberOf(wxWindow::FindFocus()));
    });
}

void TFormMain::OpenHelpTopic(const std::string& topic) {
    m_context.shell->ShowHelpPage(m_paths.HelpFile, HelpPage(topic));
}

void TFormMain::ShowHelpContents() { m_context.shell->Open(m_paths.HelpFile); }

std::string TFormMain::ActivePaneTopic() const {
    return PaneTopic(TFrameView::PaneHint(m_frameView->PageControlView->GetSelection()));
}

bool TFormMain::FormHelp(int helpNumber) {
    const auto topic =
        MainWindowTopic(helpNumber, TFrameView::PaneHint(m_frameView->PageControlView->GetSelection()));
    if (topic) OpenHelpTopic(*topic);
    return true;
}

void TFormMain::RunRegistrationApplication() {
    if (m_options.RegistrationApp.empty()) return;
    m_context.shell->Run(m_options.RegistrationApp);
}

}  // namespace corv
