/*
 * Asks Windows for the executable's path, converted from wide text to UTF-8, and for this
 * process's working-set sizes in kilobytes.
 */
#include "process.h"

#include "win_text.h"

#include <psapi.h>

namespace corv {

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A count below the buffer's size means the whole path fit; a count equal to it means the
        // path was truncated, so the loop retries with twice the room (260, then 520).
        if (n < path.size()) {
            path.resize(n);
            return win::Utf8(path);
        }
        path.resize(path.size() * 2);  // cut short: a longer path than MAX_PATH
    }
}

namespace {
// Each memory call takes its own snapshot of the counters, so the current and peak figures may
// come from different moments.
PROCESS_MEMORY_COUNTERS Counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}
}  // namespace

long ResidentKilobytes() { return static_cast<long>(Counters().WorkingSetSize / 1024); }
long PeakResidentKilobytes() { return static_cast<long>(Counters().PeakWorkingSetSize / 1024); }

}  // namespace corv
