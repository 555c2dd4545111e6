#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "runtime_folder.h"

namespace corv {

std::string InstanceLockName(const std::string& executablePath) {
    // Two differently seeded 64-bit FNV-1a hashes of the whole path: 128 bits
    // put an accidental clash of two paths out of reach.
    uint64_t a = 14695981039346656037ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : executablePath) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ (c + 0x9eu)) * 0x100000001b3ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "corvman-%016llx%016llx.lock", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return name;
}

bool AnotherInstanceHoldsLock(const std::string& executablePath) {
    return !executablePath.empty() && AnotherProcessHoldsLock(InstanceLockName(executablePath));
}

bool AnotherProcessHoldsLock(const std::string& lockName) {
    const auto folder = PrivateRuntimeFolder();
    if (!folder) return false;
    const std::string path = *folder + "/" + lockName;
    // Close-on-exec: a program we start must not keep our lock alive.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;  // kept open until the process ends
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace corv
