#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corv {

// Read by our own programs at start: come up minimised and not activated (the
// desktop has no portable way to ask a started program for that).
inline constexpr const char* kStartMinimizedVariable = "CORV_START_MINIMIZED";

// Set for a copy that a hand-over started, so that it starts no further copy.
inline constexpr const char* kHandOverRestartVariable = "CORV_HANDOVER_RESTART";

// True when the variable is "1"; removes it so that programs we start do not
// inherit it. Call at program entry, before any thread runs.
bool TakeEnvironmentFlag(const char* name);

struct StartOptions {
    bool minimized = false;             // come up minimised and not activated
    std::vector<std::string> extraEnv;  // "NAME=value" added for the child only
};

// Starts path with the given arguments (argument vector, no shell), detached:
// nothing is awaited and no zombie is left. A name without a folder is looked
// up on PATH. True when the program was executed. (On Windows the shell starts
// it, unless variables must be given to it alone.)
bool StartProgram(const std::string& path, const std::vector<std::string>& args, const StartOptions& options = {});

// Runs the program at path with the given arguments (argument vector, no
// shell) and waits for it to end. Its exit code; -1 when it could not be run.
int RunAndWait(const std::string& path, const std::vector<std::string>& args);

// Opens a document, URL or mailto: address with the desktop's default
// application (xdg-open; the shell's "open" on Windows). Neither awaited nor
// reported.
void OpenWithDesktop(const std::string& target);

// The help viewer that is handed "mk:@MSITStore:..." parameters: the system's
// own where it has one, else ours beside the executable (exeDir).
std::string HelpViewerProgram(const std::string& exeDir);

// Starts the help viewer with parameter as its one argument. On Windows the
// shell is handed the parameter exactly as it is: the viewer takes its whole
// command line as the address, unquoted.
void StartHelpViewer(const std::string& viewer, const std::string& parameter);

// True when path names a regular file this user may execute.
bool IsExecutableFile(const std::string& path);

// The program a name stands for, found as a shell finds it: a name with a "/"
// is a path; a bare name is looked up in the folders of PATH, in order (an
// empty entry is the current folder). Nothing when no executable file is found.
std::optional<std::string> FindProgram(const std::string& name);

}  // namespace corv
