// Help, the About box and the Registration Application: everything of the
// main window that hands a request to the desktop.
#include <wx/notebook.h>

#include "about_dialog.h"
#include "commands.h"
#include "help_number.h"
#include "help_topics.h"
#include "main_window.h"
#include "option_dialog.h"
#include "app/frame_view.h"

namespace corv {

void TFormMain::BindOutsideCommands() {
    OnCommand(wxID_HELP_CONTENTS, [this] { ShowHelpContents(); });
    OnCommand(wxID_HELP_INDEX, [this] { OpenHelpTopic(ActivePaneTopic()); });
    OnCommand(wxID_ABOUT, [this] { FormAbout()->Open(); });
    OnCommand(ID_EXTERN_APP, [this] { RunRegistrationApplication(); });
    OnF1(this, [this] { FormHelp(HelpNumberOf(wxWindow::FindFocus())); });
}

void TFormMain::OpenHelpTopic(const std::string& topic) {
    m_context.shell->ShowHelp(HelpParameter(m_paths.HelpFile, topic));
}

// The help file on its start page, in the same viewer.
void TFormMain::ShowHelpContents() { m_context.shell->ShowHelp(m_paths.HelpFile); }

std::string TFormMain::ActivePaneHint() const {
    return TFrameView::PaneHint(m_frameView->PageControlView->GetSelection());
}

std::string TFormMain::ActivePaneTopic() const { return PaneTopic(ActivePaneHint()); }

void TFormMain::FormHelp(int helpNumber) {
    if (const auto topic = MainWindowTopic(helpNumber, ActivePaneHint())) OpenHelpTopic(*topic);
}

void TFormMain::RunRegistrationApplication() {
    if (m_options.RegistrationApp.empty()) return;
    m_context.shell->Run(m_options.RegistrationApp);
}

}  // namespace corv
