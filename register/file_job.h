#pragma once

#include <atomic>
#include <cstdint>

#include "read_progress.h"

namespace corv {

// What the owner of a file job and the job itself share while it runs: how
// far it came (bytes moved, so that a long job that moves is never taken for
// one that hangs), and who has the last word. A store that may still rename
// its file is either given up by its owner or committed by the job, never
// both: the first to get there wins, so what the owner tells always matches
// what the disk ends up holding.
class FileJob {
public:
    ReadProgress meter;

    // The job, just before its rename: true when it may go ahead.
    bool Commit() { return Settle(kCommitted) == kCommitted; }
    // The owner: true when the job will rename nothing (given up now or before).
    bool GiveUp() { return Settle(kGivenUp) == kGivenUp; }
    bool GivenUp() const { return m_state.load() == kGivenUp; }

private:
    enum : int { kRunning, kCommitted, kGivenUp };
    // Moves from running to wanted, once; returns the state it ends in.
    int Settle(int wanted) {
        int expected = kRunning;
        if (m_state.compare_exchange_strong(expected, wanted)) return wanted;
        return expected;
    }
    std::atomic<int> m_state{kRunning};
};

}  // namespace corv
