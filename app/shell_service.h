#pragma once

#include <memory>
#include <string>

namespace corv {

// Everything that leaves the program for the desktop: documents and links,
// outside programs and the help viewer. Nothing is awaited or reported; tests
// record the requests instead.
class ShellService {
public:
    virtual ~ShellService() = default;

    // Opens a URL, a mailto: address or a document with the desktop's default
    // application.
    virtual void Open(const std::string& target) = 0;
    // Starts a program with no arguments: an executable directly, anything
    // else through the desktop.
    virtual void Run(const std::string& path) = 0;
    // Hands the help viewer what the Windows help viewer is given:
    // "mk:@MSITStore:<help file>::/<page>", or the help file's path alone for
    // its start page.
    virtual void ShowHelp(const std::string& parameter) = 0;
};

// helpViewer: the viewer program, installed beside the executable.
std::unique_ptr<ShellService> MakeSystemShell(std::string helpViewer);

}  // namespace corv
