#include "started_process.h"

#include <windows.h>

namespace corv {

// A process ends whole at once here: the program is always the started
// process, and where its register lies is not asked.
bool OnANetworkFilesystem(const std::string&) { return false; }
bool OnANetworkFilesystem(const std::string&, std::istream&) { return false; }
void RunUnderStartedProcess() {}
long StartedProcessId() { return static_cast<long>(::GetCurrentProcessId()); }
void ProgramIsEnding() {}
void MarkWindowsWithStartedProcess() {}

}  // namespace corv
