#pragma once

#include "file_timings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock.h"

namespace corv {

namespace sys {
enum class Replace;
}


// True when a file (not a folder) exists at path.
bool FileExists(const std::string& path);

// Makes one folder; an existing folder or any other failure is ignored.
void CreateFolderIgnoringErrors(const std::string& path);

// What tells one state of a file from another: any writer that replaces the
// file (a new file number) or writes into it (size, modification time) changes it.
struct FileIdentity {
    bool exists = false;                       // a regular file is there
    uint64_t device = 0, inode = 0, size = 0;  // inode: the file's number on its volume
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path (following symbolic links); one
// that does not exist when nothing, or no regular file, is there.
FileIdentity IdentityOf(const std::string& path);

// Who holds the writers' lock of a register: what its owner file says.
struct LockHolder {
    std::string user, host;
    int64_t pid = 0;
    int64_t since = 0;    // seconds since 1970, by the holder's clock
    std::string system;   // whose process id: "linux", "windows" ("" from an older writer of ours)
    std::string started;  // when that process started (sys::ProcessStart), "" when not known
};

// The steps of a write that the system may take its time over, each told as
// it starts (ended false) and as it ends (true), so that a write that moves,
// however slowly, is told from one that hangs: the writers' lock placed
// (Lock) and another's lock looked at while it is waited for (Look); the
// temporary made; each piece of bytes handed to the system (the buffer's
// flush); the bytes synced to disk; the temporary closed; the rename; and the
// lock's mark renewed on the share from the lock's own thread (Mark: the
// share answers, whatever the writer's thread waits for). A test holds a step
// where it is told (a share that is slow or does not answer).
enum class WriteStep { Lock, Look, Temporary, Piece, Sync, Close, Rename, Mark };
using StepHook = std::function<void(WriteStep step, bool ended)>;

// How a writer waits for the lock while another holds it.
struct LockWait {
    // Asked at each look at the holder (a few times a second), with who it
    // is and whether its mark moved since the last look: false stops waiting.
    std::function<bool(const LockHolder& holder, bool moved)> keepWaiting;
    // A holder whose mark has not moved this long is taken for gone (a turn
    // of a waiting writer too), by this clock.
    std::chrono::milliseconds staleAfter{30000};
    TimeSource clock = SteadyClock();
    // Told of each renewal of the mark while the lock is held (WriteStep::Mark),
    // on the lock's own thread.
    StepHook onMark;
};

// The lock that every writer of ours holds while it changes a file: a folder
// ".<name>.writing" beside it, holding a file that names its holder. It is
// made aside and renamed into place only when no lock is there, a step that
// every client of a shared folder passes on to its server whole (a lock held
// on an open file is seen through one client only, and not every client
// passes an exclusive create of a file on); it is renamed aside again before
// it is removed. While it is held, its holder renews a mark in it every
// second (a counter in the file "beat"), so that others see it is alive and
// working however long its write takes. A lock whose mark has stood still for
// the stale time, or whose holder ran on this computer and runs no more, is
// broken and taken over.
class WriterLock {
public:
    static constexpr int kBeatMs = kLockBeatMs;

    // Waits as long as wait.keepWaiting says. Held() is false when it could
    // not be had: the folder cannot be written (Unavailable), or the wait was
    // stopped (Holder says who held it; a create that fails while another's
    // lock is there waits for that holder too).
    WriterLock(const std::string& path, const LockWait& wait);
    // Waits up to timeoutMs.
    WriterLock(const std::string& path, int timeoutMs);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    // Takes the lock away, unless it is no longer the one this lock placed.
    ~WriterLock();
    bool Held() const { return !m_content.empty(); }
    bool Unavailable() const { return m_unavailable; }
    const LockHolder& Holder() const { return m_holder; }
    // Whether the lock there is still this one: another writer breaks a lock
    // whose holder was kept from renewing its mark (a process stopped, a
    // share that did not answer) for the stale time. Asks the folder afresh.
    bool StillHeld() const;

private:
    void Take(const std::string& path, const LockWait& wait);
    void Beat(StepHook onMark);

    std::string m_folder, m_name;  // of the file it guards
    std::string m_lockPath;
    std::string m_content;  // what this lock wrote into its file, while held
    bool m_unavailable = false;
    LockHolder m_holder;
    struct Beating;
    std::unique_ptr<Beating> m_beating;  // the thread that renews the mark
};

// Removes the temporaries that writers of ours left beside path when they
// were killed before their rename: those made on this computer by a process
// that no longer runs, and any older than kStaleTemporarySeconds. A live
// writer's temporary, on this computer or another, is left alone.
void SweepStaleTemporaries(const std::string& path);

// The path a writer really replaces: a symbolic link is followed to its file.
std::string ResolveWriteTarget(const std::string& path);

// Whether the folder of path lets a file be replaced while a program holds it
// open: a local disk on most systems does; a share whose server refuses to
// replace a file that any client holds open does not, and neither does a
// Windows volume without the POSIX rename. Found out once per folder by
// trying it; a folder where the trial cannot be made counts as one that does not.
// A FUSE client of a share (sshfs and the like) counts as one that does not,
// untried: it passes the trial, but by renaming the open file aside on the
// server before the new one into place, and between the two the other desks
// find no register (see MountKind::FuseClient).
bool ReplacesOpenFiles(const std::string& path);

// Whether path lies on a filesystem served over the network (a share), told
// without asking the filesystem itself: a server that stopped answering would
// hold the question. On Linux and under Wine by the system's table of mounts
// (mount_table.h); on Windows a UNC path or a drive of the network redirector.
bool OnAShare(const std::string& path);

// Makes the system's client of a shared folder ask its server afresh for the
// file's size and time, which it otherwise keeps for a while (about a second
// to twenty seconds): another desk's write would stay hidden that long, and a
// read is cut at the size kept. Nothing of the file changes (not even its
// access time). Nothing is done on a local disk, nor where the system's client
// asks the server anew at each opening anyway.
void RefreshCachedAttributes(const std::string& path);

// What the system says of the folder that would hold path: there, known not
// to be there, or not to be reached at all (a share whose server does not
// answer, a client that lost its server).
enum class FolderState { There, Missing, Unreachable };
FolderState StateOfFolder(const std::string& path);

// The path as the operator reads it in a message: "." and ".." steps resolved
// as text, nothing else touched. Paths are stored as they were given.
std::string DisplayPath(const std::string& path);

// A file opened for reading whole; closed by the destructor.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False for anything but a regular file, which is opened without blocking.
    // Others may read, write, delete and replace the file while it is open.
    bool Open(const std::string& path);
    void Close();
    uint64_t Size() const;
    FileIdentity Identity() const;
    // Reads exactly size bytes from the start; false on a short read or error.
    bool ReadAll(char* destination, uint64_t size) { return ReadAt(destination, size, 0); }
    // Reads exactly size bytes from offset on; false on a short read or error.
    bool ReadAt(char* destination, uint64_t size, uint64_t offset);

private:
    friend class FileMapping;
    int m_fd = -1;
};

// Replaces a file so that a crash at any instant leaves the old file or the new
// one whole: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target, keeping the target's mode and
// attributes. The temporary's name tells the computer and the process that
// made it, so that one a crash leaves is swept away later (see
// SweepStaleTemporaries). Writers of ours take an exclusive WriterLock while they
// write: one they are given, or one they take themselves. Destroying a writer
// that was not committed removes its temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    // For a writer whose caller already holds the lock for this path.
    AtomicFileWriter(std::string path, const WriterLock& held);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // Told of each step from Open to the end of Commit, on the writer's thread.
    void OnStep(StepHook hook) { m_onStep = std::move(hook); }

    bool Open();
    bool Write(std::string_view bytes);
    // beforeReplace runs once the bytes are on disk, just before the rename
    // (and again before each further try where another program holding the
    // file keeps the rename waiting: Windows); when it returns false the target
    // is left alone and Commit returns false with Raced() true. After a commit,
    // Written() is the new file's identity.
    bool Commit(const std::function<bool()>& beforeReplace = {});
    // Only from within beforeReplace: adds bytes to the end of the file about to
    // replace the target, flushed to disk; Written() follows.
    bool AppendBeforeReplace(std::string_view bytes);
    bool Raced() const { return m_raced; }
    // The replace was refused all along because another program held the file open.
    bool HeldOpen() const { return m_heldOpen; }
    // The temporary or its bytes were lost on their way: the share's client
    // lost its server for a moment. Nothing was replaced; a new write may go through.
    bool Interrupted() const { return m_interrupted; }
    const FileIdentity& Written() const { return m_written; }

private:
    // Each system's: makes the temporary beside the file and opens it.
    bool OpenTemporary(const std::string& folder, const std::string& name);
    bool Flush();
    // Asks beforeReplace, then tries replaceOnce, again while another program
    // holds the target, for a bounded time; aborts the writer when it fails.
    bool ReplaceWithRetries(const std::function<bool()>& beforeReplace,
                            const std::function<sys::Replace()>& replaceOnce);
    void Abort();
    // Runs call as the step: told as it starts and as it ends.
    template <class Call>
    auto During(WriteStep step, Call&& call) {
        if (m_onStep) m_onStep(step, false);
        auto result = call();
        if (m_onStep) m_onStep(step, true);
        return result;
    }

    std::string m_path;
    StepHook m_onStep;
    std::string m_tempPath;  // the temporary's; empty while it has no name
    int m_fd = -1;
    std::unique_ptr<WriterLock> m_ownLock;  // when no lock was given
    bool m_lockGiven = false;
    bool m_failed = false;
    bool m_raced = false;
    bool m_heldOpen = false;
    bool m_interrupted = false;
    bool m_keepTemporary = false;  // it holds the only copy: the register was lost in a failed replace
    FileIdentity m_written;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

}  // namespace corv
