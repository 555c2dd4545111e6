#include "file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace corv {

namespace {

constexpr size_t kWriteBuffer = 1 << 20;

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

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The ".<name>.XXXXXX" files in folder: under the writers' lock, a temporary
// of ours is one that a crash left between link and rename.
std::vector<std::string> Temporaries(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    const std::string prefix = "." + name + ".";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate.size() != prefix.size() + 6 || candidate.compare(0, prefix.size(), prefix) != 0) continue;
        const bool six = std::all_of(candidate.begin() + static_cast<long>(prefix.size()), candidate.end(),
                                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (six) found.push_back(folder + candidate);
    }
    ::closedir(dir);
    return found;
}

void SweepTemporaries(const std::string& folder, const std::string& name) {
    for (const std::string& path : Temporaries(folder, name)) ::unlink(path.c_str());
}

constexpr int kOwnLockTimeoutMs = 10000;

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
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

WriterLock::WriterLock(const std::string& path, int timeoutMs) {
    std::string folder, name;
    SplitPath(ResolveWriteTarget(path), folder, name);
    const std::string lock = folder + "." + name + ".lock";
    m_fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_unavailable = true;
        return;
    }
    // Holders keep it for one write; poll rather than block so that a holder
    // that never lets go costs a bounded wait.
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if ((errno != EWOULDBLOCK && errno != EINTR) || elapsedMs >= timeoutMs) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        const timespec pause{0, 2 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    SweepTemporaries(folder, name);
}

void SweepStaleTemporaries(const std::string& path) {
    std::string folder, name;
    SplitPath(ResolveWriteTarget(path), folder, name);
    if (Temporaries(folder, name).empty()) return;  // the usual case: no lock file is made
    WriterLock sweep(path, 0);  // sweeps once it holds the lock; a busy lock means a live writer
}

WriterLock::~WriterLock() {
    if (m_fd >= 0) ::close(m_fd);  // the lock goes with its descriptor
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void CreateFolderIgnoringErrors(const std::string& path) {
    if (!path.empty()) ::mkdir(path.c_str(), 0777);
}

InputFile::~InputFile() {
    if (m_fd >= 0) ::close(m_fd);
}

void InputFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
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

bool AtomicFileWriter::Open() {
    m_path = ResolveWriteTarget(m_path);
    std::string folder, name;
    SplitPath(m_path, folder, name);
    m_tempPattern = folder + "." + name + ".XXXXXX";
    // A lock that cannot be had is no reason to fail a write whose folder is
    // writable; it only loses the protection against other writers of ours.
    if (!m_lockGiven) m_ownLock = std::make_unique<WriterLock>(m_path, kOwnLockTimeoutMs);
    // A file without a name while it is written: a crash before the commit
    // leaves nothing behind. Where the filesystem cannot, a named temporary.
    m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        std::string pattern = m_tempPattern;
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) return false;
        m_tempPath = pattern;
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
    if (::fchmod(m_fd, mode) != 0) {
        Abort();
        return false;
    }
    m_buffer.resize(kWriteBuffer);
    return true;
}

bool AtomicFileWriter::Flush() {
    size_t done = 0;
    while (done < m_used) {
        const ssize_t put = ::write(m_fd, m_buffer.data() + done, m_used - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            m_failed = true;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    m_used = 0;
    return true;
}

bool AtomicFileWriter::Commit(const std::function<bool()>& beforeReplace) {
    struct stat st {};
    if (m_fd < 0 || m_failed || !Flush() || ::fsync(m_fd) != 0 || ::fstat(m_fd, &st) != 0) {
        Abort();
        return false;
    }
    // The rename keeps the inode, size and modification time.
    m_written = IdentityFromStat(st);
    // The nameless file gets a name only now, for the instant before the rename.
    if (m_tempPath.empty() && !LinkTemporary()) {
        Abort();
        return false;
    }
    if (beforeReplace && !beforeReplace()) {
        m_raced = true;
        Abort();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 || ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    SyncFolder(FolderOf(m_path));
    return true;
}

bool AtomicFileWriter::AppendBeforeReplace(std::string_view bytes) {
    if (m_fd < 0) return false;
    if (!Write(bytes) || !Flush() || ::fsync(m_fd) != 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return false;
    m_written = IdentityFromStat(st);
    return true;
}

bool AtomicFileWriter::LinkTemporary() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = m_tempPattern;
        // Six letters as mkstemp would choose them; the link fails on a name in use.
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = kLetters[static_cast<size_t>(std::rand()) % (sizeof kLetters - 1)];
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_tempPath = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void AtomicFileWriter::Abort() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

}  // namespace corv
