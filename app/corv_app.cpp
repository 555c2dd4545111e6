#include "corv_app.h"

#include "dialog_service.h"
#include "main_window.h"
#include "message_boxes.h"
#include "platform/process.h"
#include "shell_service.h"

namespace corv {

CorvApp::CorvApp(bool secondInstance) : m_secondInstance(secondInstance) {}
CorvApp::~CorvApp() = default;

bool CorvApp::OnInit() {
    SetAppName("corvman");
    SetAppDisplayName(kAppTitle);
    m_dialogs = MakeSystemDialogs();
    m_shell = MakeSystemShell();
    StartupContext context{ExecutablePath(), m_secondInstance, m_dialogs.get(), m_shell.get()};
    auto* main = new TFormMain(context);
    SetTopWindow(main);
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
