// The writers' queue: numbered turns beside the lock, each with its holder's
// mark, served in order.
#include "writer_turns.h"

#include <algorithm>
#include <utility>

#include "file_io_system.h"
#include "file_timings.h"
#include "lock_files.h"

namespace corv {

using namespace lock_files;

namespace {

// Turns are looked at this often while waiting: each look lists the folder.
constexpr auto kLookEvery = kTurnLookEvery;
constexpr size_t kDigits = 10;

std::string TurnName(uint64_t number) {
    std::string digits = std::to_string(number);
    return std::string(kDigits - std::min(kDigits, digits.size()), '0') + digits;
}

}  // namespace

WriterTurns::WriterTurns(std::string folder, std::string name, std::chrono::milliseconds staleAfter, TimeSource clock)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_staleAfter(staleAfter), m_clock(std::move(clock)) {
    m_prefix = "." + m_name + ".turn.";
}

WriterTurns::~WriterTurns() {
    if (m_turnPath.empty()) return;
    // A share's server moves no folder whose file another waiter reads at that
    // instant: asked again for a moment.
    for (int attempt = 0; attempt < 100 && !TakeAwayLock(m_turnPath, m_folder, m_name, m_content); ++attempt) {
        std::string now;
        if (!sys::ReadSmallFile(m_turnPath + kOwnerFile, now, 4096) || now != m_content) return;
        sys::PauseMs(10);
    }
}

void WriterTurns::Look() {
    m_there.clear();
    for (const std::string& candidate : sys::NamesIn(m_folder, m_prefix)) {
        const std::string digits = candidate.substr(m_prefix.size());
        if (digits.size() != kDigits || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        m_there[std::stoull(digits)] = m_folder + candidate;
    }
}

// Whether the turn at path is gone or left by the dead; owner is what it says.
bool WriterTurns::Dead(const std::string& path, const std::string& owner) {
    std::string mark;
    sys::ReadSmallFile(path + kBeatFile, mark, 64);
    const auto now = m_clock();
    Seen& seen = m_seen[path];
    if (seen.owner != owner || seen.mark != mark || seen.movedAt == std::chrono::steady_clock::time_point{}) {
        seen = Seen{owner, mark, now};
        return GoneFromThisComputer(ParseHolder(owner, path));
    }
    return GoneFromThisComputer(ParseHolder(owner, path)) || now - seen.movedAt >= m_staleAfter;
}

void WriterTurns::Join() {
    if (!m_turnPath.empty() || m_cannotQueue) return;
    if (m_there.empty()) Look();
    uint64_t number = (m_there.empty() ? 0 : m_there.rbegin()->first) + 1;
    const std::string content = LockContent();
    for (int attempt = 0; attempt < 20; ++attempt, ++number) {
        const std::string path = m_folder + m_prefix + TurnName(number);
        const sys::Create placed = PlaceLock(path, m_folder, m_name, content);
        if (placed == sys::Create::Made) {
            m_turnPath = path;
            m_content = content;
            m_number = number;
            m_beatAt = std::chrono::steady_clock::now();
            m_there[number] = path;
            return;
        }
        if (placed == sys::Create::Failed) break;
    }
    m_cannotQueue = true;  // waits unqueued: the lock alone decides
}

bool WriterTurns::MayTry(LockHolder& ahead) {
    if (m_cannotQueue) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!m_turnPath.empty() && now - m_beatAt >= std::chrono::milliseconds(WriterLock::kBeatMs)) {
        m_beatAt = now;
        sys::OverwriteSmallFile(m_turnPath + kBeatFile, BeatText(++m_beats));
    }
    if (now - m_lookedAt < kLookEvery) {
        if (m_ahead) ahead = *m_ahead;
        return !m_ahead;
    }
    m_lookedAt = now;
    Look();
    // A turn taken away as dead (this writer was stopped that long) is taken anew.
    if (!m_turnPath.empty()) {
        std::string mine;
        if (!sys::ReadSmallFile(m_turnPath + kOwnerFile, mine, 4096) || mine != m_content) {
            m_turnPath.clear();
            m_there.erase(std::exchange(m_number, 0));
            Join();
        }
    } else if (!m_there.empty()) {
        Join();  // others wait already: behind them
    }
    m_ahead.reset();
    for (const auto& [number, path] : m_there) {
        if (number >= m_number) break;
        std::string owner;
        if (!sys::ReadSmallFile(path + kOwnerFile, owner, 4096)) continue;  // gone meanwhile
        if (Dead(path, owner)) {
            TakeAwayLock(path, m_folder, m_name, owner);
            continue;
        }
        m_ahead = ParseHolder(owner, path);
        ahead = *m_ahead;
        return false;
    }
    return true;
}

}  // namespace corv
