#include "toolkit_start.h"

#include <windows.h>
#include <shellapi.h>

#include <thread>

namespace corv {

// The toolbars take some of their pictures from the shell's stock icons, and the
// first one asked for costs a few hundredths of a second (the shell loads its
// icons). Taken once on the second core while the toolkit starts, they are ready
// when the window asks.
void PrepareToolkitStart() {
    std::thread([] {
        SHSTOCKICONINFO info{};
        info.cbSize = sizeof info;
        if (SUCCEEDED(::SHGetStockIconInfo(SIID_PRINTER, SHGSI_ICON | SHGSI_SMALLICON, &info)))
            ::DestroyIcon(info.hIcon);
    }).detach();
}

namespace {
// Set once the window is up; never reset. Made before any thread can ask.
HANDLE WindowUpEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}
}  // namespace

void GiveWayToTheWindow() {
    // A lower priority is not enough: the threads this one starts do not take
    // it over, and under Wine it is not kept at all. A register read into
    // memory (never mapped here) takes both cores of a small machine, so the
    // reading waits for the window; a window that never shows (minimised,
    // a test's) holds it back a few seconds at most.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    ::WaitForSingleObject(WindowUpEvent(), 3000);
}

void WindowIsUp() { ::SetEvent(WindowUpEvent()); }

void EndToolkitStart() {}

}  // namespace corv
