// What the file layer does the same on every system: the writers' lock,
// the temporaries' names and their sweep, the trial of whether a folder lets an
// open file be replaced, and the atomic writer's opening, buffer, retried
// replace and abort. The system calls
// underneath are in file_io_<system>.cpp.
#include "file_io.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "file_io_system.h"
#include "path_text.h"

namespace corv {

namespace {

// A constant with no destructor: file work that a share keeps waiting may still
// run on its own thread while the process exits.
constexpr char kOwnerFile[] = {kPathSeparator, 'o', 'w', 'n', 'e', 'r', '\0'};
// The holder's mark: a counter it renews while it holds the lock.
constexpr char kBeatFile[] = {kPathSeparator, 'b', 'e', 'a', 't', '\0'};
constexpr size_t kWriteBuffer = 1 << 20;
constexpr int kOwnLockTimeoutMs = 10000;
// A program that holds the file a moment (a reader, a virus scanner, a backup,
// a share's other client) makes the replace fail: it is tried again for this
// long, every kReplacePauseMs, before the write fails.
constexpr int kReplaceRetryMs = 10000;
constexpr int kReplacePauseMs = 50;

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
bool GoneFromThisComputer(const std::string& system, int64_t pid, const std::string& started) {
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
    return holder.host == sys::HostName() && GoneFromThisComputer(holder.system, holder.pid, holder.started);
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
                      const std::string& content, bool* lostServer = nullptr) {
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

// The turn to break a stale lock: an exclusive folder beside the lock. A
// breaker takes a moment; one older than this died on its way.
constexpr int64_t kStaleBreakSeconds = 10;
std::string BreakingPathOf(const std::string& lockPath) { return lockPath + ".break"; }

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

}  // namespace

std::string NewTemporaryPath(const std::string& folder, const std::string& name) {
    return folder + "." + name + "." + HostForNames() + "." + OwnerMark() + "." + RandomLetters(6) + ".tmp";
}

std::string CreateTemporary(const std::string& folder, const std::string& name,
                            const std::function<sys::Create(const std::string& candidate)>& create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTemporaryPath(folder, name);
        switch (create(candidate)) {
        case sys::Create::Made: return candidate;
        case sys::Create::Exists: continue;
        case sys::Create::Failed: return {};
        }
    }
    return {};
}

bool AskAgainWhileServerLost(const std::function<bool()>& call) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerLostMs);
    for (;;) {
        if (call()) return true;
        if (!sys::LostServer() || std::chrono::steady_clock::now() >= until) return false;
        sys::PauseMs(50);
    }
}

std::string DescribeHolder(const LockHolder& holder) {
    const std::time_t since = static_cast<std::time_t>(holder.since);
    static std::mutex guard;  // localtime's result is shared
    std::lock_guard<std::mutex> hold(guard);
    const std::tm local = *std::localtime(&since);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return holder.user + " on " + holder.host + " since " + when;
}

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
    // mark last moved (by this computer's clock: the holder's may differ).
    std::string seenOwner, seenMark;
    auto movedAt = std::chrono::steady_clock::now();
    int failures = 0, breakFailures = 0;
    std::chrono::steady_clock::time_point lostSince{};  // while a client lost its server
    bool losing = false;
    for (;;) {
        const std::string content = LockContent();
        bool lostServer = false;
        const sys::Create placed = PlaceLock(m_lockPath, folder, name, content, &lostServer);
        if (placed == sys::Create::Made) {
            m_content = content;
            Beat();
            return;
        }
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
        if (moved) {
            seenOwner = theirs;
            seenMark = mark;
            movedAt = now;
        }
        m_holder = ParseHolder(theirs, m_lockPath);
        if (GoneFromThisComputer(m_holder) || now - movedAt >= wait.staleAfter) {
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
        // Holders keep it for one write: polled, at a pace that leaves a share's
        // server time to let the holder remove it.
        sys::PauseMs(25 + static_cast<int>(sys::ProcessId() % 10));
    }
}

void WriterLock::Beat() {
    m_beating = std::make_unique<Beating>();
    Beating& beating = *m_beating;
    m_beating->thread = std::thread([this, &beating] {
        std::unique_lock<std::mutex> hold(beating.mutex);
        for (uint64_t count = 1;; ++count) {
            if (beating.wake.wait_for(hold, std::chrono::milliseconds(kBeatMs), [&] { return beating.stop; })) return;
            hold.unlock();
            // Only into this lock: one that another writer broke and placed
            // anew is theirs (a share that did not answer may answer again).
            std::string now;
            const bool read = sys::ReadSmallFile(m_lockPath + kOwnerFile, now, 4096);
            if (read && now == m_content) sys::OverwriteSmallFile(m_lockPath + kBeatFile, BeatText(count));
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

void SweepStaleTemporaries(const std::string& path) {
    std::string folder, name;
    sys::SplitPath(ResolveWriteTarget(path), folder, name);
    const std::string prefix = "." + name + ".";
    const std::string host = HostForNames();
    const int64_t now = Now();
    for (const std::string& candidate : sys::NamesIn(folder, prefix)) {
        const auto owner = OwnerOfTemporary(candidate, prefix);
        if (!owner) continue;
        const std::string full = folder + candidate;
        const bool deadHere = owner->host == host && GoneFromThisComputer(owner->system, owner->pid, owner->started);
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
    const std::string breaking = BreakingPathOf(LockPathOf(folder, name));
    std::string theirs;
    const auto made = sys::ModifiedSeconds(breaking);
    if (sys::ReadSmallFile(breaking + kOwnerFile, theirs, 4096) &&
        (GoneFromThisComputer(ParseHolder(theirs, breaking)) || (made && now - *made > kStaleBreakSeconds)))
        RemoveLockFolder(breaking);
}

bool ReplacesOpenFiles(const std::string& path) {
    std::string folder, name;
    sys::SplitPath(ResolveWriteTarget(path), folder, name);
    static std::mutex guard;
    // Never destroyed: a trial on a share that does not answer may outlive exit().
    static auto& known = *new std::map<std::string, bool>;
    {
        std::lock_guard<std::mutex> hold(guard);
        if (const auto it = known.find(folder); it != known.end()) return it->second;
    }
    // The trial: a file held open, and another renamed over it.
    const std::string held = NewTemporaryPath(folder, name), over = NewTemporaryPath(folder, name);
    bool replaces = false;
    if (sys::CreateExclusive(held, "1") == sys::Create::Made) {
        InputFile open;
        if (open.Open(held) && sys::CreateExclusive(over, "2") == sys::Create::Made) {
            replaces = sys::RenameOver(over, held);
            if (!replaces) sys::RemoveFile(over);
        }
        open.Close();
        for (int attempt = 0; attempt < 50 && !sys::RemoveFile(held) && sys::Exists(held); ++attempt) sys::PauseMs(10);
    }
    std::lock_guard<std::mutex> hold(guard);
    known[folder] = replaces;
    return replaces;
}

std::string DisplayPath(const std::string& path) {
    if (path.empty()) return path;
    const std::u8string normal =
        std::filesystem::path(std::u8string(path.begin(), path.end())).lexically_normal().u8string();
    return std::string(normal.begin(), normal.end());
}

AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path)) {}

AtomicFileWriter::AtomicFileWriter(std::string path, const WriterLock&) : m_path(std::move(path)), m_lockGiven(true) {}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Open() {
    m_path = ResolveWriteTarget(m_path);
    std::string folder, name;
    sys::SplitPath(m_path, folder, name);
    // A lock that cannot be had is no reason to fail a write whose folder is
    // writable; it only loses the protection against other writers of ours.
    if (!m_lockGiven) m_ownLock = std::make_unique<WriterLock>(m_path, kOwnLockTimeoutMs);
    if (!OpenTemporary(folder, name)) return false;
    m_buffer.resize(kWriteBuffer);
    return true;
}

bool AtomicFileWriter::ReplaceWithRetries(const std::function<bool()>& beforeReplace,
                                          const std::function<sys::Replace()>& replaceOnce) {
    // The comparison is made again before each try: the holder may have written.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (beforeReplace && !beforeReplace()) {
            m_raced = true;
            Abort();
            return false;
        }
        const sys::Replace result = replaceOnce();
        if (result == sys::Replace::Done) return true;
        if (result == sys::Replace::Failed ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kReplaceRetryMs)) {
            m_heldOpen = result == sys::Replace::Busy;
            Abort();
            return false;
        }
        sys::PauseMs(kReplacePauseMs);
    }
}

void AtomicFileWriter::Abort() {
    if (m_fd >= 0) sys::CloseDescriptor(std::exchange(m_fd, -1));
    if (!m_tempPath.empty()) {
        sys::RemoveFile(m_tempPath);
        m_tempPath.clear();
    }
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
    if (m_fd >= 0) sys::CloseDescriptor(std::exchange(m_fd, -1));
}

// The bytes are collected in the buffer, which each system's Flush writes out.
bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_fd < 0 || m_failed) return false;
    while (!bytes.empty()) {
        if (m_used == m_buffer.size() && !Flush()) return false;
        const size_t n = std::min(bytes.size(), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, bytes.data(), n);
        m_used += n;
        bytes.remove_prefix(n);
    }
    return true;
}

}  // namespace corv
