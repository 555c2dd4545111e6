#include "toolkit_start.h"

#include <windows.h>

namespace corv {

// The Windows toolkit loads nothing it need not: nothing to keep from it.
void PrepareToolkitStart() {}

void GiveWayToTheWindow() {
    // The threads this one starts do not take its priority over: ReadInParts'
    // helpers run at normal priority, which only costs the window a little on
    // machines with very few cores.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void EndToolkitStart() {}

}  // namespace corv
