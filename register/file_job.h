#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "read_progress.h"

namespace corv {

// What the owner of a file job and the job itself share while it runs: how
// far it came (so that a long job that moves is never taken for one that
// hangs), and who has the last word. A store that may still rename
// its file is either given up by its owner or committed by the job, never
// both: the first to get there wins, so what the owner tells always matches
// what the disk ends up holding.
class FileJob {
public:
    // Bytes read and every step of a write as it starts and ends (see WriteStep).
    ReadProgress meter;
    // Each renewal of the writers' lock's mark on the share while the job
    // holds the lock: the share answers, even while a step of the job is
    // under way in the system for long (an fsync on a slow share).
    ReadProgress lockMark;

    // The worker took the job up (a job queued behind another has not yet).
    void Start() { m_started = true; }
    bool Started() const { return m_started; }

    // The job, just before its rename: true when it may go ahead.
    bool Commit() { return Settle(kCommitted) == kCommitted; }
    // The owner: true when the job will rename nothing (given up now or before).
    bool GiveUp() { return Settle(kGivenUp) == kGivenUp; }
    bool GivenUp() const { return m_state.load() == kGivenUp; }

    // The job, while it waits for another writer's lock: who holds it
    // ("USER on HOST"); empty once it does not wait.
    void WaitFor(std::string holder) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_waitingFor = std::move(holder);
    }
    std::string WaitingFor() const {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_waitingFor;
    }
    // The owner: the operator stopped waiting for the lock.
    void StopWaiting() { m_stopWaiting = true; }
    bool WaitingStopped() const { return m_stopWaiting; }

private:
    enum : int { kRunning, kCommitted, kGivenUp };
    // Moves from running to wanted, once; returns the state it ends in.
    int Settle(int wanted) {
        int expected = kRunning;
        if (m_state.compare_exchange_strong(expected, wanted)) return wanted;
        return expected;
    }
    std::atomic<int> m_state{kRunning};
    std::atomic<bool> m_stopWaiting{false};
    std::atomic<bool> m_started{false};
    mutable std::mutex m_mutex;
    std::string m_waitingFor;
};

}  // namespace corv
