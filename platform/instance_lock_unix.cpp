#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "instance_lock.h"
#include "instance_lock_system.h"
#include "runtime_folder.h"

// A file in the private runtime folder, locked with flock: the kernel lets the
// lock go when the process dies.
namespace corv {

namespace sys {
std::string ComparablePath(const std::string& executablePath) { return executablePath; }
const char* const kLockNameEnding = ".lock";
}  // namespace sys

namespace {
// The locks this process holds (never destroyed: a thread may outlive exit()).
std::vector<int>& Held() {
    static auto& held = *new std::vector<int>;
    return held;
}
}  // namespace

void LetGoOfInstanceLocks() {
    for (const int fd : Held()) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    Held().clear();
}

bool AnotherProcessHoldsLock(const std::string& lockName) {
    const auto folder = PrivateRuntimeFolder();
    if (!folder) return false;
    const std::string path = *folder + "/" + lockName;
    // Close-on-exec: a program we start must not keep our lock alive.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {  // kept open until the process ends or lets go
        Held().push_back(fd);
        return false;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace corv
