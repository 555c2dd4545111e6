#pragma once

#include <string>

namespace corv {

// The name of the lock that processes of one executable meet on: the same
// path always gives the same name, different paths give different names.
std::string InstanceLockName(const std::string& executablePath);

// Takes the lock of that name in the private runtime folder and keeps it until
// the process ends. True only when another live process holds it.
bool AnotherProcessHoldsLock(const std::string& lockName);

// Takes the instance lock of executablePath and keeps it until the process
// ends; the kernel drops it when the process dies, however it dies. True only
// when another live process holds it; any failure counts as a first instance.
bool AnotherInstanceHoldsLock(const std::string& executablePath);

}  // namespace corv
