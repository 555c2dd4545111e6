#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

// True when a file (not a folder) exists at path.
bool FileExists(const std::string& path);

// Makes one folder; an existing folder or any other failure is ignored.
void CreateFolderIgnoringErrors(const std::string& path);

// What tells one state of a file from another: any writer that replaces the
// file (a new inode) or writes into it (size, modification time) changes it.
struct FileIdentity {
    bool exists = false;  // a regular file is there
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path (following symbolic links); one
// that does not exist when nothing, or no regular file, is there.
FileIdentity IdentityOf(const std::string& path);

// The exclusive lock that every writer of ours holds on ".<name>.lock" beside
// a file while it changes the file, never on the file itself. Taking it also
// removes the temporaries that a crash of an earlier holder left.
class WriterLock {
public:
    // Waits up to timeoutMs for the lock. Held() is false when it could not be
    // had: the folder cannot be written, or another holder kept it too long.
    WriterLock(const std::string& path, int timeoutMs);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();
    bool Held() const { return m_fd >= 0; }
    // Whether the lock file could not be made at all (as opposed to busy).
    bool Unavailable() const { return m_unavailable; }

private:
    int m_fd = -1;
    bool m_unavailable = false;
};

// Removes the temporaries that a writer of ours killed between link and rename
// left beside path, when there are any and no writer holds the lock now.
void SweepStaleTemporaries(const std::string& path);

// The path a writer really replaces: a symbolic link is followed to its file.
std::string ResolveWriteTarget(const std::string& path);

// Whether a file can be replaced while this process holds it open. Windows
// refuses to rename over an open file (unless the file system offers the POSIX
// rename, which not every Windows does); everywhere else the open file stays
// readable as it was, under no name.
#ifdef _WIN32
inline constexpr bool kReplacesOpenFiles = false;
#else
inline constexpr bool kReplacesOpenFiles = true;
#endif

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
// flushed to disk and renamed over the target, keeping the target's mode. The
// temporary file has no name until the commit links it for the rename, so a
// crash while it is written leaves no file behind. Writers of ours take an
// exclusive WriterLock while they write: one they are given, or one they take
// themselves. Destroying a writer that was not committed removes its
// temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    // For a writer whose caller already holds the lock for this path.
    AtomicFileWriter(std::string path, const WriterLock& held);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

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
    const FileIdentity& Written() const { return m_written; }

private:
    bool Flush();
    bool LinkTemporary();
    void Abort();

    std::string m_path;
    std::string m_tempPattern;  // ".<name>.XXXXXX" beside the target
    std::string m_tempPath;     // empty while the file being written has no name
    int m_fd = -1;
    std::unique_ptr<WriterLock> m_ownLock;  // when no lock was given
    bool m_lockGiven = false;
    bool m_failed = false;
    bool m_raced = false;
    FileIdentity m_written;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

}  // namespace corv
