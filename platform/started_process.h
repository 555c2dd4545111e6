#pragma once

namespace corv {

// A thread that the system holds in a file request (a share whose server
// stopped answering) keeps its process from ending, whatever signal it is
// sent: the process ends when the server answers. So on Linux the program runs
// in a child of the process that was started, which waits for it and ends as
// it does; once the program's first thread has finished its ending, the
// started process ends with its exit code even while such a thread is still
// held, and that thread is left to the system (it ends when its request does).
// The started process ending by a signal takes the program with it. On
// Windows a process ends whole at once, and all of this does nothing.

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
