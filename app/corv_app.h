#pragma once

#include <wx/app.h>

#include <memory>

namespace corv {

class DialogService;
class ShellService;

// The application object: its title names the program on the task bar and
// captions the error boxes.
class CorvApp : public wxApp {
public:
    explicit CorvApp(bool secondInstance);
    ~CorvApp() override;
    bool OnInit() override;
    bool OnExceptionInMainLoop() override;

private:
    bool m_secondInstance;
    std::unique_ptr<DialogService> m_dialogs;
    std::unique_ptr<ShellService> m_shell;
};

}  // namespace corv
