#include "shell_service.h"

#include "help_topics.h"
#include "platform/spawn.h"

namespace corv {
namespace {

class SystemShell : public ShellService {
public:
    void Open(const std::string& target) override { OpenWithDesktop(target); }

    // A program runs (a bare name is found on PATH, as a shell would); anything
    // else opens with the desktop's default application.
    void Run(const std::string& path) override {
        if (const auto program = FindProgram(path))
            StartProgram(*program, {});
        else
            OpenWithDesktop(path);
    }

    void ShowHelpPage(const std::string& helpFile, const std::string& page) override {
        // The viewer opens a page by the context id the help file maps it to.
        if (const auto id = HelpContextId(page))
            StartProgram("xchm", {"-c", std::to_string(*id), helpFile});
        else
            StartProgram("xchm", {helpFile});
    }
};

}  // namespace

std::unique_ptr<ShellService> MakeSystemShell() { return std::make_unique<SystemShell>(); }

}  // namespace corv
