#pragma once

#include <wx/app.h>

#include <memory>

#include "main_window.h"

namespace corv {

class DialogService;
class ShellService;

// The application object: its title names the program on the task bar and
// captions the error boxes.
class CorvApp : public wxApp {
public:
    CorvApp(bool secondInstance, StartHints hints, std::shared_ptr<RegisterDocument::EarlyRead> earlyRead);
    ~CorvApp() override;
    bool OnInit() override;
    bool OnExceptionInMainLoop() override;

private:
    bool m_secondInstance;
    StartHints m_hints;
    std::shared_ptr<RegisterDocument::EarlyRead> m_earlyRead;
    std::unique_ptr<DialogService> m_dialogs;
    std::unique_ptr<ShellService> m_shell;
};

}  // namespace corv
