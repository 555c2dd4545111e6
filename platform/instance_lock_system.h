#pragma once

// For the instance lock's own files: what each system gives in its
// instance_lock_<system>.cpp.
#include <string>

namespace corv::sys {

// The bytes of the path as the system compares paths: two spellings of one
// program give the same bytes.
std::string ComparablePath(const std::string& executablePath);
// How a lock's name ends on this system.
extern const char* const kLockNameEnding;

}  // namespace corv::sys
