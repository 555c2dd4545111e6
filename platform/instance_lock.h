#pragma once

#include <string>

namespace corv {

// The name of the lock that processes of one executable meet on: the same
// program always gives the same name (as the system compares paths), different
// programs give different names.
std::string InstanceLockName(const std::string& executablePath);

// Takes the lock of that name, private to this user, and keeps it until the
// process ends; the system lets it go when the process ends, however it ends.
// True only when another live process holds it; any failure counts as not held.
bool AnotherProcessHoldsLock(const std::string& lockName);

// The same for the instance lock of executablePath.
bool AnotherInstanceHoldsLock(const std::string& executablePath);

// Lets go of every instance lock this process holds, before it ends: a
// process whose window has closed may go on a while (a thread the system keeps
// waiting on a share that does not answer), and is no instance any more.
void LetGoOfInstanceLocks();

}  // namespace corv
