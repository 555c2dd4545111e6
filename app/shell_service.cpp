#include "shell_service.h"

#include "platform/spawn.h"

namespace corv {
namespace {

class SystemShell : public ShellService {
public:
    explicit SystemShell(std::string helpViewer) : m_helpViewer(std::move(helpViewer)) {}

    void Open(const std::string& target) override { OpenWithDesktop(target); }

    // A program runs (a bare name is found on PATH, as a shell would); anything
    // else opens with the desktop's default application.
    void Run(const std::string& path) override {
        if (const auto program = FindProgram(path))
            StartProgram(*program, {});
        else
            OpenWithDesktop(path);
    }

    // The viewer shows the page in the window it already has, or opens one.
    void ShowHelp(const std::string& parameter) override { StartHelpViewer(m_helpViewer, parameter); }

private:
    std::string m_helpViewer;
};

}  // namespace

std::unique_ptr<ShellService> MakeSystemShell(std::string helpViewer) {
    return std::make_unique<SystemShell>(std::move(helpViewer));
}

}  // namespace corv
