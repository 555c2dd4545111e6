#pragma once

// For the writers' lock only (writer_lock.cpp): the queue of writers that wait for it.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "file_io.h"

namespace corv {

// Writers that find the lock held take numbered turns, so that none waits
// longer than the writers that came before it: each places a folder
// ".<name>.turn.<number>" beside the lock, holding its owner file and a mark
// it renews while it waits, and tries for the lock only while no live turn
// before its own is there. A turn whose mark has stood still for the stale
// time, or whose holder is gone from this computer, is taken away by those
// behind it. Where no turn can be placed the writer simply waits unqueued.
class WriterTurns {
public:
    // A turn is judged stale by clock.
    WriterTurns(std::string folder, std::string name, std::chrono::milliseconds staleAfter, TimeSource clock);
    WriterTurns(const WriterTurns&) = delete;
    WriterTurns& operator=(const WriterTurns&) = delete;
    // Takes this writer's turn away.
    ~WriterTurns();

    // Whether this writer may try for the lock now: no turn is there, or none
    // before its own. When others wait it takes a turn; ahead is then the
    // first of those before it. Renews this writer's mark.
    bool MayTry(LockHolder& ahead);
    // Takes a turn behind those there: the lock was found held.
    void Join();

private:
    struct Seen {
        std::string owner, mark;
        std::chrono::steady_clock::time_point movedAt;
    };
    void Look();
    bool Dead(const std::string& path, const std::string& owner);

    std::string m_folder, m_name, m_prefix;
    std::chrono::milliseconds m_staleAfter;
    TimeSource m_clock;
    std::string m_turnPath, m_content;  // this writer's turn, while it has one
    uint64_t m_number = 0, m_beats = 0;
    bool m_cannotQueue = false;
    std::chrono::steady_clock::time_point m_lookedAt{}, m_beatAt{};
    std::map<uint64_t, std::string> m_there;  // the turns seen at the last look
    std::map<std::string, Seen> m_seen;       // their marks, by path
    std::optional<LockHolder> m_ahead;
};

}  // namespace corv
