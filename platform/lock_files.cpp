// Who writes: the files of the writers' lock (its owner file and mark, placed
// and taken away whole), the names of the temporaries, and the sweep of what
// dead writers left. The lock's waiting is in writer_lock.cpp.
#include "lock_files.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <random>

#include "file_io.h"
#include "file_timings.h"
#include "file_io_system.h"

namespace corv {

namespace {

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Host names go into file names: letters, digits and "-" only.
std::string HostForNames() {
    std::string host = sys::HostName();
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
    return host.empty() ? "host" : host;
}

// This process's start mark, asked once (never destroyed: see kOwnerFile).
const std::string& OwnStart() {
    static const std::string& start = *new std::string(sys::ProcessStart(sys::ProcessId()));
    return start;
}

// Whether the process that made a lock or a temporary ran on this computer,
// under this system, and runs no more: its id is free, or taken by a later
// process. Another system's ids (a Windows program beside a Linux one on the
// same computer) are not judged here.
bool ProcessGoneHere(const std::string& system, int64_t pid, const std::string& started) {
    if (pid <= 0 || (!system.empty() && system != sys::SystemName())) return false;
    if (!sys::ProcessRunning(pid)) return true;
    if (started.empty()) return false;
    const std::string now = sys::ProcessStart(pid);
    return !now.empty() && now != started;
}

std::string RandomLetters(size_t count) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mutex guard;
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<uint64_t>(sys::ProcessId())};
    std::lock_guard<std::mutex> hold(guard);
    std::string letters(count, 'a');
    for (char& c : letters) c = kLetters[random() % (sizeof kLetters - 1)];
    return letters;
}

// ".<name>.<host>.<pid>-<system letter><start>.<six letters>.tmp" (older
// writers of ours: ".<name>.<host>.<pid>.<six letters>.tmp"): who made it, so
// that no computer and no process removes a temporary that a live writer
// still writes.
struct TemporaryOwner {
    std::string host;
    int64_t pid = 0;
    std::string system, started;
};

std::string OwnerMark() {
    std::string mark = std::to_string(sys::ProcessId());
    if (!OwnStart().empty()) mark += "-" + std::string(1, sys::SystemName()[0]) + OwnStart();
    return mark;
}

std::optional<TemporaryOwner> OwnerOfTemporary(const std::string& candidate, const std::string& prefix) {
    constexpr std::string_view kSuffix = ".tmp";
    if (candidate.size() <= prefix.size() + kSuffix.size() ||
        candidate.compare(candidate.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::nullopt;
    const std::string middle = candidate.substr(prefix.size(), candidate.size() - prefix.size() - kSuffix.size());
    const size_t lettersDot = middle.rfind('.');
    if (lettersDot == std::string::npos || middle.size() - lettersDot - 1 != 6) return std::nullopt;
    const size_t pidDot = middle.rfind('.', lettersDot - 1);
    if (pidDot == std::string::npos || pidDot == 0) return std::nullopt;
    const std::string mark = middle.substr(pidDot + 1, lettersDot - pidDot - 1);
    const size_t dash = mark.find('-');
    const std::string pid = mark.substr(0, dash);
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 20 && std::all_of(text.begin(), text.end(), ::isdigit);
    };
    if (!digits(pid) || pid.size() > 18) return std::nullopt;
    TemporaryOwner owner{middle.substr(0, pidDot), std::stoll(pid), {}, {}};
    if (dash != std::string::npos) {
        const std::string start = mark.substr(dash + 1);
        if (start.size() < 2 || !digits(start.substr(1))) return std::nullopt;
        owner.system = start[0] == 'w' ? "windows" : start[0] == 'l' ? "linux" : "other";
        owner.started = start.substr(1);
    }
    return owner;
}

// The turn to break a stale lock: an exclusive folder beside the lock (see
// kStaleBreakSeconds).
std::string BreakingPathOf(const std::string& lockPath) { return lockPath + ".break"; }

}  // namespace

namespace lock_files {

// A share's server removes nothing that another client has open at that
// instant (a waiting writer reading the owner file): asked again for a moment.
void RemoveLockFolder(const std::string& path) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        sys::RemoveFile(path + kOwnerFile);
        sys::RemoveFile(path + kBeatFile);
        if (sys::RemoveFolder(path) || !sys::Exists(path)) return;
        sys::PauseMs(10);
    }
}

std::string LockContent() {
    return "corvman writer lock\nuser=" + sys::UserName() + "\nhost=" + sys::HostName() +
           "\npid=" + std::to_string(sys::ProcessId()) + "\nsystem=" + sys::SystemName() + "\nstarted=" + OwnStart() +
           "\nsince=" + std::to_string(Now()) + "\n";
}

// What a lock's owner file says; one that says nothing (another program's)
// counts from the lock's own time.
LockHolder ParseHolder(const std::string& content, const std::string& lockPath) {
    LockHolder holder;
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        try {
            if (key == "user")
                holder.user = value;
            else if (key == "host")
                holder.host = value;
            else if (key == "pid")
                holder.pid = std::stoll(value);
            else if (key == "since")
                holder.since = std::stoll(value);
            else if (key == "system")
                holder.system = value;
            else if (key == "started")
                holder.started = value;
        } catch (const std::exception&) {}
    }
    if (holder.since == 0) holder.since = sys::ModifiedSeconds(lockPath).value_or(Now());
    if (holder.user.empty()) holder.user = "another program";
    if (holder.host.empty()) holder.host = "an unknown computer";
    return holder;
}

bool GoneFromThisComputer(const LockHolder& holder) {
    return holder.host == sys::HostName() && ProcessGoneHere(holder.system, holder.pid, holder.started);
}

// The mark's first value, fixed in width so that a share's client that keeps
// a file's size for a while still reads every later value whole.
std::string BeatText(uint64_t count) {
    std::string text = std::to_string(count);
    return std::string(20 - std::min<size_t>(20, text.size()), '0') + text + "\n";
}

// A folder holding the owner file, made under a temporary's name (swept as
// one when its maker dies) and renamed to lockPath only when no lock is there.
// Failed: the folder cannot be written at all (lostServer: its share's client
// could not reach its server); Exists: another lock is there.
sys::Create PlaceLock(const std::string& lockPath, const std::string& folder, const std::string& name,
                      const std::string& content, bool* lostServer) {
    const std::string prepared = NewTemporaryPath(folder, name);
    if (!sys::CreateFolder(prepared)) {
        if (lostServer) *lostServer = sys::LostServer();
        return sys::Create::Failed;
    }
    if (sys::CreateExclusive(prepared + kOwnerFile, content) != sys::Create::Made ||
        sys::CreateExclusive(prepared + kBeatFile, BeatText(0)) != sys::Create::Made) {
        if (lostServer) *lostServer = sys::LostServer();
        RemoveLockFolder(prepared);
        return sys::Create::Failed;
    }
    if (sys::RenameFolder(prepared, lockPath)) return sys::Create::Made;
    RemoveLockFolder(prepared);
    return sys::Create::Exists;
}

// Takes the lock at lockPath away when its owner file still says expected: it
// is renamed aside first, so that no writer ever finds an empty lock to take.
bool TakeAwayLock(const std::string& lockPath, const std::string& folder, const std::string& name,
                  const std::string& expected) {
    std::string now;
    if (!sys::ReadSmallFile(lockPath + kOwnerFile, now, 4096) || now != expected) return false;
    const std::string aside = NewTemporaryPath(folder, name);
    if (!sys::RenameFolder(lockPath, aside)) return false;
    std::string moved;
    if (sys::ReadSmallFile(aside + kOwnerFile, moved, 4096) && moved != expected) {
        sys::RenameFolder(aside, lockPath);  // another's, taken in the meantime: given back
        return false;
    }
    RemoveLockFolder(aside);
    return true;
}

std::string LockPathOf(const std::string& folder, const std::string& name) { return folder + "." + name + ".writing"; }

// Breaks a stale lock; breakers take turns through an exclusive folder of their
// own. False when another breaker has the turn.
bool BreakStaleLock(const std::string& lockPath, const std::string& folder, const std::string& name,
                    const std::string& staleContent) {
    const std::string breaking = BreakingPathOf(lockPath);
    if (PlaceLock(breaking, folder, name, LockContent()) != sys::Create::Made) {
        // A breaker that died mid-way leaves its folder: a few seconds settle that.
        const auto made = sys::ModifiedSeconds(breaking);
        if (made && Now() - *made > kStaleBreakSeconds) RemoveLockFolder(breaking);
        return false;
    }
    TakeAwayLock(lockPath, folder, name, staleContent);
    RemoveLockFolder(breaking);
    return true;
}

}  // namespace lock_files

using namespace lock_files;

std::string NewTemporaryPath(const std::string& folder, const std::string& name) {
    return folder + "." + name + "." + HostForNames() + "." + OwnerMark() + "." + RandomLetters(6) + ".tmp";
}
void SweepStaleTemporaries(const std::string& path) {
    std::string folder, name;
    sys::SplitPath(ResolveWriteTarget(path), folder, name);
    const std::string prefix = "." + name + ".";
    const std::string host = HostForNames();
    const int64_t now = Now();
    const std::string turns = prefix + "turn.";
    for (const std::string& candidate : sys::NamesIn(folder, prefix)) {
        const std::string full = folder + candidate;
        // A turn of a writer that died waiting on this computer (those of
        // other computers go by their mark, see WriterTurns).
        std::string waiter;
        if (candidate.rfind(turns, 0) == 0 && sys::ReadSmallFile(full + kOwnerFile, waiter, 4096) &&
            GoneFromThisComputer(ParseHolder(waiter, full)))
            TakeAwayLock(full, folder, name, waiter);
        const auto owner = OwnerOfTemporary(candidate, prefix);
        if (!owner) continue;
        const bool deadHere = owner->host == host && ProcessGoneHere(owner->system, owner->pid, owner->started);
        const auto made = sys::ModifiedSeconds(full);
        const bool old = made && now - *made > kStaleTemporarySeconds;
        if (deadHere || old) {
            if (sys::IsFolder(full))
                RemoveLockFolder(full);  // a lock prepared or put aside
            else
                sys::RemoveFile(full);
        }
    }
    // A writer killed while it broke a stale lock leaves its turn behind, which
    // nothing else takes away unless another lock goes stale.
    const std::string breaking = BreakingPathOf(lock_files::LockPathOf(folder, name));
    std::string theirs;
    const auto made = sys::ModifiedSeconds(breaking);
    if (sys::ReadSmallFile(breaking + kOwnerFile, theirs, 4096) &&
        (GoneFromThisComputer(ParseHolder(theirs, breaking)) || (made && now - *made > kStaleBreakSeconds)))
        RemoveLockFolder(breaking);
}

}  // namespace corv
