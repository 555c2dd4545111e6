#include "instance_lock.h"

#include <cstdint>
#include <cstdio>

#include "instance_lock_system.h"

namespace corv {

std::string InstanceLockName(const std::string& executablePath) {
    // A lock's name may not hold a path's separators: two differently seeded
    // 64-bit FNV-1a hashes of the path stand for it; 128 bits put an
    // accidental clash of two paths out of reach.
    uint64_t a = 14695981039346656037ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : sys::ComparablePath(executablePath)) {
        a = (a ^ c) * 1099511628211ull;
        b = (b ^ (c + 0x9eu)) * 0x100000001b3ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "corvman-%016llx%016llx%s", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b), sys::kLockNameEnding);
    return name;
}

bool AnotherInstanceHoldsLock(const std::string& executablePath) {
    return !executablePath.empty() && AnotherProcessHoldsLock(InstanceLockName(executablePath));
}

}  // namespace corv
