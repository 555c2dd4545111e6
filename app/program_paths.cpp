/*
 * Joins the program's file paths as plain text from the executable's path, and creates a folder
 * path one prefix at a time.
 */
#include "program_paths.h"

#include "platform/file_io.h"
#include "platform/path_text.h"

namespace corv {

ProgramPaths ProgramPaths::FromExecutable(const std::string& executablePath) {
    const std::string sep(1, kPathSeparator);
    ProgramPaths p;
    const auto last = executablePath.find_last_of(kPathSeparator);
    // Keeps the text up to and including the last separator, then drops that separator:
    // "/opt/corv/bin/corvman" gives "/opt/corv/bin". With no separator, ExeDir is empty and the
    // paths below begin with a separator.
    p.ExeDir = last == std::string::npos ? std::string() : executablePath.substr(0, last + 1);
    if (!p.ExeDir.empty() && p.ExeDir.back() == kPathSeparator) p.ExeDir.pop_back();
    p.SettingsFile = p.ExeDir + sep + "CORVMAN.INI";
    p.LogDir = p.ExeDir + sep + ".." + sep + "LOG";
    p.DefaultRegisterFile = p.LogDir + sep + "REGLIST.CSV";
    p.HelpFile = p.ExeDir + sep + ".." + sep + "Help" + sep + "Orrin.chm";
    p.MessengerFile = p.ExeDir + sep + ExecutableFileName("CorvMsg");
    return p;
}

void CreateFolderPath(const std::string& path) {
    const std::string walk = path + kPathSeparator;
    // The appended separator makes the whole path the last prefix: "a/b" creates "a", then "a/b".
    for (size_t pos = walk.find(kPathSeparator); pos != std::string::npos; pos = walk.find(kPathSeparator, pos + 1))
        CreateFolderIgnoringErrors(walk.substr(0, pos));
}

}  // namespace corv
