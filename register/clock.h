#pragma once

#include <atomic>
#include <chrono>

#include "platform/clock.h"  // TimeSource, SteadyClock

namespace corv {

// A clock that stands still until it is moved on (from any thread).
class SteppedClock {
public:
    std::chrono::steady_clock::time_point Now() const {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(m_ns.load()));
    }
    void Advance(std::chrono::nanoseconds by) { m_ns += by.count(); }
    // A TimeSource reading this one, which must outlive it; with a step, each
    // reading first moves it on by that step (time passes only as it is read).
    TimeSource Reader(std::chrono::nanoseconds step = {}) {
        return [this, step] {
            Advance(step);
            return Now();
        };
    }

private:
    std::atomic<long long> m_ns{1'000'000'000'000};
};

}  // namespace corv
