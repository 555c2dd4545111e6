#pragma once

#include <chrono>
#include <functional>

namespace corv {

// Where a judgement of time passed (a stall, a lock left by the dead) takes
// its time from: the steady clock, or one a test drives, so that "no move for
// 30 s" is tried without 30 s passing and without a short limit that a busy
// machine misses. Read from any thread.
using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
inline TimeSource SteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace corv
