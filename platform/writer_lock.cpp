// The writers' lock: waiting while another holds it (as long as its mark
// moves), breaking it when its holder is gone, and renewing this holder's own
// mark while it is held. Its files are made in lock_files.cpp.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "file_io.h"
#include "file_io_system.h"
#include "lock_files.h"
#include "writer_turns.h"

namespace corv {

using namespace lock_files;

struct WriterLock::Beating {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

WriterLock::WriterLock(const std::string& path, const LockWait& wait) { Take(path, wait); }

WriterLock::WriterLock(const std::string& path, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    LockWait wait;
    wait.keepWaiting = [until](const LockHolder&, bool) { return std::chrono::steady_clock::now() < until; };
    Take(path, wait);
}

void WriterLock::Take(const std::string& path, const LockWait& wait) {
    std::string folder, name;
    sys::SplitPath(ResolveWriteTarget(path), folder, name);
    m_folder = folder;
    m_name = name;
    m_lockPath = LockPathOf(folder, name);
    // The holder as last looked at: its owner file, its mark, and when the
    // mark last moved (by this computer's clock, as wait.clock tells it: the
    // holder's may differ).
    std::string seenOwner, seenMark;
    auto movedAt = wait.clock();
    int failures = 0, breakFailures = 0;
    std::chrono::steady_clock::time_point lostSince{};  // while a client lost its server
    bool losing = false;
    // Gone when this returns: the turn is given up once the lock is placed.
    WriterTurns turns(folder, name, wait.staleAfter, wait.clock);
    for (;;) {
        // Writers that came first go first.
        if (LockHolder ahead; !turns.MayTry(ahead)) {
            if (!wait.keepWaiting(ahead, true)) return;
            sys::PauseMs(25 + static_cast<int>(sys::ProcessId() % 10));
            continue;
        }
        const std::string content = LockContent();
        bool lostServer = false;
        const sys::Create placed = PlaceLock(m_lockPath, folder, name, content, &lostServer);
        if (placed == sys::Create::Made) {
            m_content = content;
            Beat(wait.onMark);
            return;
        }
        // A lost server is asked again for real time; a holder is judged by wait.clock.
        const auto now = std::chrono::steady_clock::now();
        // A share's client may fail a create for a moment under load, and
        // fails it while another desk's lock is placed or taken away beside
        // it: that lock is waited for like any other. A client that lost its
        // server is asked again for as long as it takes to connect anew. Only
        // other failures with no lock there, a few tries (a fifth of a
        // second) of them, say that the folder cannot be written.
        const bool failed = placed == sys::Create::Failed;
        if (failed && !sys::Exists(m_lockPath)) {
            if (lostServer && !std::exchange(losing, true)) lostSince = now;
            const bool reconnecting = lostServer && now - lostSince < std::chrono::milliseconds(kServerLostMs);
            if (reconnecting || ++failures < 10) {
                sys::PauseMs(20);
                continue;
            }
            m_unavailable = true;
            return;
        }
        failures = 0;
        losing = false;
        std::string theirs;
        if (!sys::ReadSmallFile(m_lockPath + kOwnerFile, theirs, 4096)) {
            // A lock is placed whole and put aside before it is emptied: an
            // empty folder in its place (left by anything else) holds nobody.
            sys::RemoveFolder(m_lockPath);
            // Taken and let go again and again: busy all the same; or left
            // without its owner file where nothing can be written.
            if (!wait.keepWaiting(m_holder, true)) {
                m_unavailable = failed;
                return;
            }
            sys::PauseMs(failed ? 20 : 5);  // let go this instant: try again
            continue;
        }
        std::string mark;
        sys::ReadSmallFile(m_lockPath + kBeatFile, mark, 64);
        const bool moved = theirs != seenOwner || mark != seenMark;
        const auto lookedAt = wait.clock();
        if (moved) {
            seenOwner = theirs;
            seenMark = mark;
            movedAt = lookedAt;
        }
        m_holder = ParseHolder(theirs, m_lockPath);
        if (GoneFromThisComputer(m_holder) || lookedAt - movedAt >= wait.staleAfter) {
            // Where no lock can be placed, none can be broken either.
            if (failed && ++breakFailures >= 10) {
                m_unavailable = true;
                return;
            }
            // Waiting for another breaker's turn is polled like any holder.
            if (!BreakStaleLock(m_lockPath, folder, name, theirs)) sys::PauseMs(25);
            continue;
        }
        if (!wait.keepWaiting(m_holder, moved)) return;
        turns.Join();
        // Holders keep it for one write: polled, at a pace that leaves a share's
        // server time to let the holder remove it.
        sys::PauseMs(25 + static_cast<int>(sys::ProcessId() % 10));
    }
}

void WriterLock::Beat(StepHook onMark) {
    m_beating = std::make_unique<Beating>();
    Beating& beating = *m_beating;
    m_beating->thread = std::thread([this, &beating, onMark = std::move(onMark)] {
        std::unique_lock<std::mutex> hold(beating.mutex);
        for (uint64_t count = 1;; ++count) {
            if (beating.wake.wait_for(hold, std::chrono::milliseconds(kBeatMs), [&] { return beating.stop; })) return;
            hold.unlock();
            // Only into this lock: one that another writer broke and placed
            // anew is theirs (a share that did not answer may answer again).
            if (onMark) onMark(WriteStep::Mark, false);
            std::string now;
            const bool read = sys::ReadSmallFile(m_lockPath + kOwnerFile, now, 4096);
            const bool renewed =
                read && now == m_content && sys::OverwriteSmallFile(m_lockPath + kBeatFile, BeatText(count));
            if (renewed && onMark) onMark(WriteStep::Mark, true);
            hold.lock();
            if (read && now != m_content) return;
        }
    });
}

bool WriterLock::StillHeld() const {
    std::string now;
    return Held() && sys::ReadSmallFile(m_lockPath + kOwnerFile, now, 4096) && now == m_content;
}

WriterLock::~WriterLock() {
    if (m_content.empty()) return;
    {
        std::lock_guard<std::mutex> hold(m_beating->mutex);
        m_beating->stop = true;
    }
    m_beating->wake.notify_all();
    m_beating->thread.join();
    // A share's server moves no folder whose file a waiting writer reads at that
    // instant: asked again for a while. A holder taken for stale (this process
    // was stopped too long) has lost the lock to another writer, whose lock stays.
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (TakeAwayLock(m_lockPath, m_folder, m_name, m_content)) return;
        std::string now;
        if (!sys::IsFolder(m_lockPath) || (sys::ReadSmallFile(m_lockPath + kOwnerFile, now, 4096) && now != m_content))
            return;
        sys::PauseMs(10);
    }
}

}  // namespace corv
