#pragma once

#include <string>

namespace corv {

// The program's folders and files, joined as plain text from the executable's
// folder. A ".." step is never resolved, so that what is stored in the settings
// file reads exactly as joined.
struct ProgramPaths {
    std::string ExeDir;
    std::string SettingsFile;
    std::string LogDir;
    std::string DefaultRegisterFile;
    std::string HelpFile;
    std::string MessengerFile;

    static ProgramPaths FromExecutable(const std::string& executablePath);
};

// Makes every folder along path from the left, ignoring every failure
// (existing folders, a bare root, ".." steps, no permission).
void CreateFolderPath(const std::string& path);

}  // namespace corv
