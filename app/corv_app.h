#pragma once

#include <wx/app.h>

#include <memory>

namespace corv {

class DialogService;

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
};

}  // namespace corv
