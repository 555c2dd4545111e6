// One instance per executable: the running instance serves the hand-over
// topic, and a second start asks it to come to the front and ends.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>

#include "main_window.h"
#include "platform/foreground.h"
#include "platform/spawn.h"

namespace corv {
namespace {

constexpr const char* kHandOverTopic = "DdeServerConvTmkeyMan";

// The window the operator worked in last: an open modal dialog, else the frame.
wxWindow* FrontWindow(wxWindow* frame) {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal() && dialog->IsShown())
            return dialog;
    return frame;
}

}  // namespace

void TFormMain::ServeHandOverTopic() {
    DdeServerConvTmkeyMan = DdeServer::Start(ServiceNameOf(m_context.executablePath));
    if (DdeServerConvTmkeyMan)
        DdeServerConvTmkeyMan->Serve(kHandOverTopic, [this](std::string_view) { DdeServerConvTmkeyManExecuteMacro(); });
    Bind(wxEVT_SHOW, &TFormMain::FormShow, this);
    Bind(wxEVT_PAINT, &TFormMain::FormPaint, this);
}

void TFormMain::DdeServerConvTmkeyManExecuteMacro() {
    if (m_context.secondInstance) return;
    // Any command on the topic means: come to the front.
    if (IsIconized()) Iconize(false);
    FrontWindow(this)->Raise();
}

void TFormMain::HandOver() {
    Hide();
    // This process must not answer its own request.
    DdeServerConvTmkeyMan.reset();
    DdeClientConvTmkeyMan.SetLink("", kHandOverTopic);
    // A copy started here is itself a second instance; it starts no further one.
    if (!m_context.hints.restartedByHandOver)
        DdeClientConvTmkeyMan.SetServiceApplication(m_context.executablePath,
                                                    {std::string(kHandOverRestartVariable) + "=1"});
    if (DdeClientConvTmkeyMan.OpenLink()) {
        // Started by the operator, this process may give the foreground away.
        AllowAnyProcessToTakeForeground();
        DdeClientConvTmkeyMan.ExecuteMacro("Popup");
    }
    // The loop has not started yet: ask it to end as soon as it does.
    wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
}

void TFormMain::FormShow(wxShowEvent& event) {
    event.Skip();
    if (!m_context.secondInstance || !event.IsShown()) return;
    Hide();
    Close(true);
}

void TFormMain::FormPaint(wxPaintEvent& event) {
    if (!m_context.secondInstance) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    Hide();
    Close(true);
}

}  // namespace corv
