#pragma once

#include <iosfwd>
#include <string>

namespace corv {

// A thread that the system holds in a file request (a share whose server
// stopped answering) keeps its process from ending, whatever signal it is
// sent: the process ends when the server answers. So on Linux a program whose
// register lies on a share runs in a child of the process that was started,
// which waits for it and ends as it does; once the program's first thread has
// finished its ending, the started process ends with its exit code even while
// such a thread is still held, and that thread is left to the system (it ends
// when its request does). The started process ending by a signal takes the
// program with it. The price: what knows a process by its connection (the
// accessibility bus) knows the program by its own id, so a program whose
// register is on a local disk runs as the started process. On Windows a
// process ends whole at once, and all of this does nothing.

// Whether path lies on a filesystem served over the network (a FUSE client,
// NFS, SMB and the like), told from the system's table of mounts (given here
// in the form of /proc/self/mountinfo) without asking the filesystem itself:
// a server that stopped answering would hold the question too. A path is
// taken as written (a link on it is not followed).
bool OnANetworkFilesystem(const std::string& path);
bool OnANetworkFilesystem(const std::string& path, std::istream& mounts);

// Call first in main, before any thread exists. Returns in the program's
// process (this one, where it does nothing); the started process never returns.
void RunUnderStartedProcess();

// The process the program was started as: what the desktop and the instance
// channel know it by.
long StartedProcessId();

// The program is ending: from here on the started process ends with this
// one's first thread. Runs at exit; a program that ends its first thread
// otherwise calls it itself before.
void ProgramIsEnding();

// Windows the toolkit shows carry the started process's id, by which the
// desktop tells whose they are. Once the toolkit is up.
void MarkWindowsWithStartedProcess();

}  // namespace corv
