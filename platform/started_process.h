#pragma once

#include <string>

namespace corv {

// A thread that the system holds in a file request (a share whose server
// stopped answering) keeps its process from ending, whatever signal it is
// sent: the process ends when the server answers. So a program whose register
// lies on a share runs in a child of the process that was started, which
// waits for it and ends as it does; once the program's first thread has
// finished its ending, the started process ends with its exit code even while
// such a thread is still held, and that thread is left to the system (it ends
// when its request does). The started process ending, by a signal or killed,
// takes the program with it. The price: what knows a process by its connection
// (the accessibility bus) or by the windows it makes (Wine marks each window
// with its own process) knows the program by its own id, so a program whose
// register is on a local disk runs as the started process.

// Whether path lies on a filesystem served over the network, told without
// asking the filesystem itself (see mount_table.h): a share on Linux and under
// Wine, a UNC path or a drive of the system's network redirector on Windows.
bool OnANetworkFilesystem(const std::string& path);

// Call first in main, before any thread exists. Returns in the program's
// process (on Linux a fork of this one, on Windows this program started again,
// where the call only takes its link to the started process); the started
// process never returns.
void RunUnderStartedProcess();

// The process the program was started as: what the desktop and the instance
// channel know it by.
long StartedProcessId();

// The program is ending: from here on the started process ends with this
// one's first thread. Runs at exit; a program that ends its first thread
// otherwise calls it itself before.
void ProgramIsEnding();

// Windows the toolkit shows carry the started process's id, by which the
// desktop tells whose they are (X11; Windows keeps its own). Once the toolkit is up.
void MarkWindowsWithStartedProcess();

}  // namespace corv
