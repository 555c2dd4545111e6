#include "started_process.h"

#include <windows.h>

namespace corv {

// A process ends whole at once here: the program is the started process.
void RunUnderStartedProcess() {}
long StartedProcessId() { return static_cast<long>(::GetCurrentProcessId()); }
void ProgramIsEnding() {}
void MarkWindowsWithStartedProcess() {}

}  // namespace corv
