#include "file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "file_io_system.h"

namespace corv {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // makes the rename itself durable; not all filesystems support it
    ::close(fd);
}

FileIdentity IdentityFromStat(const struct stat& st) {
    FileIdentity id;
    id.exists = S_ISREG(st.st_mode);
    if (!id.exists) return id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

bool WriteWhole(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

namespace sys {

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Create CreateExclusive(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno == EEXIST ? Create::Exists : Create::Failed;
    const bool written = WriteWhole(fd, content.data(), content.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return Create::Failed;
    }
    return Create::Made;
}

bool CreateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool RenameFolder(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool ReadSmallFile(const std::string& path, std::string& content, size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    content.assign(limit, '\0');
    size_t done = 0;
    for (;;) {
        const ssize_t got = ::read(fd, content.data() + done, limit - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        if (done == limit) break;
    }
    ::close(fd);
    content.resize(done);
    return true;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

std::optional<int64_t> ModifiedSeconds(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtim.tv_sec);
}

std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) found.emplace_back(entry->d_name);
    ::closedir(dir);
    return found;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t ProcessId() { return ::getpid(); }

bool ProcessRunning(int64_t pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string ProcessStart(int64_t pid) {
    std::string stat;
    if (pid <= 0 || !ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", stat, 4096)) return {};
    // The name in parentheses may hold spaces; the start time (ticks since the
    // system started) is the 20th field after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    size_t at = close + 1;
    for (int field = 0; field < 19; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos) return {};
    }
    const size_t end = stat.find(' ', at + 1);
    return stat.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

const char* SystemName() { return "linux"; }

bool OverwriteSmallFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const bool written = WriteWhole(fd, content.data(), content.size());
    return ::close(fd) == 0 && written;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string UserName() {
    // Writers on several threads ask at once: getpwuid's answer is shared.
    passwd entry{};
    passwd* user = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &user) == 0 && user) return user->pw_name;
    return "uid " + std::to_string(::getuid());
}

MountKind MountKindOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(path, error);  // text only: no disk asked
    std::ifstream mounts("/proc/self/mountinfo");
    return error || !mounts ? MountKind::Local : KindOfMount(where.string(), mounts);
}

// A FUSE client (SMB, SFTP) answers EIO while it connects to its server again.
bool LostServer() { return errno == EIO; }

bool CloseDescriptor(int fd) { return ::close(fd) == 0; }

void PauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace sys

FolderState StateOfFolder(const std::string& path) {
    std::string folder, name;
    sys::SplitPath(path, folder, name);
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? FolderState::There : FolderState::Missing;
    return errno == ENOENT || errno == ENOTDIR ? FolderState::Missing : FolderState::Unreachable;
}

void RefreshCachedAttributes(const std::string& path) {
    // Clients that keep what the server said: FUSE (SMB and SFTP clients among
    // them), NFS, the kernel's SMB client, 9P.
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return;
    static const long kCaching[] = {0x65735546, 0x6969,    static_cast<long>(0xFF534D42), static_cast<long>(0xFE534D42),
                                    0x517B,     0x01021997};
    if (std::find(std::begin(kCaching), std::end(kCaching), static_cast<long>(fs.f_type)) == std::end(kCaching)) return;
    // Nothing of the file may change here: an SFTP client sets both times
    // whatever it is asked, so touching the access time made the file look
    // written at every look. Opening it makes such a client ask the server
    // afresh (it states the file as it opens it), and a forced statx makes the
    // kernel ask the client instead of answering from what it kept.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    struct statx asked {};
    ::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &asked);
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || !AskAgainWhileServerLost([&] { return ::stat(path.c_str(), &st) == 0; })) return {};
    return IdentityFromStat(st);
}

std::string ResolveWriteTarget(const std::string& path) {
    // Replacing a symbolic link would cut it off from its file: write the file it names.
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved = real;
    ::free(real);
    return resolved;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && AskAgainWhileServerLost([&] { return ::stat(path.c_str(), &st) == 0; }) &&
           !S_ISDIR(st.st_mode);
}

void CreateFolderIgnoringErrors(const std::string& path) {
    if (!path.empty()) ::mkdir(path.c_str(), 0777);
}

bool InputFile::Open(const std::string& path) {
    // Only a regular file is read: a FIFO or a device would block or never end.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

uint64_t InputFile::Size() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

FileIdentity InputFile::Identity() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return {};
    return IdentityFromStat(st);
}

bool InputFile::ReadAt(char* destination, uint64_t size, uint64_t offset) {
    uint64_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, destination + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<uint64_t>(got);
    }
    return true;
}

// Gives the nameless file at fd a temporary's name beside the file: it has
// one only for the instant before the rename. The path, or "".
static std::string LinkTemporary(int fd, const std::string& folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return CreateTemporary(folder, name, [&](const std::string& candidate) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return sys::Create::Made;
        return errno == EEXIST ? sys::Create::Exists : sys::Create::Failed;
    });
}

bool AtomicFileWriter::OpenTemporary(const std::string& folder, const std::string& name) {
    // A file without a name while it is written: a crash before the commit
    // leaves nothing behind. Where the filesystem cannot (a share), a named one.
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_tempPath = CreateTemporary(folder, name, [&](const std::string& candidate) {
            m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_fd >= 0) return sys::Create::Made;
            return errno == EEXIST ? sys::Create::Exists : sys::Create::Failed;
        });
    }
    if (m_fd < 0) {
        m_interrupted = sys::LostServer();
        return false;
    }

    // Keep the mode of the file we replace; a new file gets the usual 0666 less umask.
    struct stat st {};
    mode_t mode;
    if (::stat(m_path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(m_fd, mode) != 0 && m_tempPath.empty()) {
        Abort();
        return false;
    }
    return true;
}

bool AtomicFileWriter::Flush() {
    if (!WriteWhole(m_fd, m_buffer.data(), m_used)) {
        m_interrupted = sys::LostServer();
        m_failed = true;
        return false;
    }
    m_used = 0;
    return true;
}

bool AtomicFileWriter::Commit(const std::function<bool()>& beforeReplace) {
    // Each step is told as it starts and ends; what a failed call left in
    // errno is read within its step, before the telling.
    const auto failedCall = [this] {
        m_interrupted = sys::LostServer();
        return false;
    };
    struct stat st {};
    if (m_fd < 0 || m_failed || !During(WriteStep::Piece, [this] { return Flush(); }) ||
        !During(WriteStep::Sync, [&] { return ::fsync(m_fd) == 0 || failedCall(); }) ||
        !(::fstat(m_fd, &st) == 0 || failedCall())) {
        Abort();
        return false;
    }
    // The rename keeps the inode, size and modification time.
    m_written = IdentityFromStat(st);
    // The nameless file gets a name only now, for the instant before the rename.
    if (m_tempPath.empty()) {
        std::string folder, name;
        sys::SplitPath(m_path, folder, name);
        m_tempPath = During(WriteStep::Temporary, [&] { return LinkTemporary(m_fd, folder, name); });
    }
    if (m_tempPath.empty()) {
        Abort();
        return false;
    }
    // Closed before the rename: a share's server renames no file that is open.
    const int fd = std::exchange(m_fd, -1);
    if (!During(WriteStep::Close, [&] { return ::close(fd) == 0 || failedCall(); })) {
        Abort();
        return false;
    }
    const bool replaced = ReplaceWithRetries(beforeReplace, [this] {
        int error = 0;
        const bool renamed = During(WriteStep::Rename, [&] {
            const bool done = ::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
            error = errno;
            return done;
        });
        if (renamed) return sys::Replace::Done;
        // (An SMB client answers "exists" where the server found the target open.)
        const bool busy = error == EBUSY || error == EACCES || error == EPERM || error == ETXTBSY || error == EEXIST;
        return busy ? sys::Replace::Busy : sys::Replace::Failed;
    });
    if (!replaced) return false;
    m_tempPath.clear();
    During(WriteStep::Sync, [this] {
        SyncFolder(FolderOf(m_path));
        return true;
    });
    return true;
}

bool AtomicFileWriter::AppendBeforeReplace(std::string_view bytes) {
    // The file was closed for the rename: opened again for these bytes (at its
    // end by a seek: a share may refuse appends).
    if (m_tempPath.empty()) return false;
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    const bool done = m_fd >= 0 && ::lseek(m_fd, 0, SEEK_END) >= 0 && Write(bytes) && Flush() && ::fsync(m_fd) == 0 &&
                      ::fstat(m_fd, &st) == 0;
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (done) m_written = IdentityFromStat(st);
    return done;
}

}  // namespace corv
