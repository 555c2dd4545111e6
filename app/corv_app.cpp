#include "corv_app.h"

#include <wx/debug.h>

#include <cstdio>

#include "dialog_service.h"
#include "main_window.h"
#include "message_boxes.h"
#include "platform/process.h"
#include "platform/screen_reader.h"
#include "platform/spawn.h"
#include "platform/toolkit_start.h"
#include "program_paths.h"
#include "shell_service.h"

namespace corv {

CorvApp::CorvApp(bool secondInstance, StartHints hints, std::shared_ptr<RegisterDocument::EarlyRead> earlyRead)
    : m_secondInstance(secondInstance), m_hints(hints), m_earlyRead(std::move(earlyRead)) {}
CorvApp::~CorvApp() = default;

bool CorvApp::OnInit() {
    // A failed check inside the toolkit is no business of the operator's: it
    // goes to the standard error, never into a box in front of the window.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                          const wxString& message) {
        std::fprintf(stderr, "%s(%d): assertion \"%s\" failed in %s(): %s\n", file.utf8_str().data(), line,
                     condition.utf8_str().data(), function.utf8_str().data(), message.utf8_str().data());
    });
    EndToolkitStart();
    ReadMessageBoxesByTitle();
    SetAppName("corvman");
    SetAppDisplayName(kAppTitle);
    m_dialogs = MakeSystemDialogs();
    const std::string executable = ExecutablePath();
    m_shell = MakeSystemShell(HelpViewerProgram(ProgramPaths::FromExecutable(executable).ExeDir));
    StartupContext context{executable,    m_secondInstance, m_dialogs.get(),
                           m_shell.get(), m_hints,          std::move(m_earlyRead)};
    auto* main = new TFormMain(context);
    SetTopWindow(main);
    if (m_secondInstance) return true;  // it hands over and ends without a window
    if (m_hints.minimized) {
        main->Iconize(true);
        main->ShowWithoutActivating();
    } else
        main->Show();
    return true;
}

bool CorvApp::OnExceptionInMainLoop() {
    // An error that escaped a handler: tell the operator and go on running.
    try {
        throw;
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
    }
    return true;
}

}  // namespace corv
