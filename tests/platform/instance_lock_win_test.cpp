// Windows' own rules for the instance lock: paths compare as the system
// compares them, and the lock is a named object.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/instance_lock.h"

namespace corv {
namespace {

TEST(WindowsInstanceLock, PathsMeetWithoutRegardToCase) {
    EXPECT_EQ(InstanceLockName("C:\\Corv\\corvman.exe"), InstanceLockName("c:\\corv\\CORVMAN.EXE"));
    EXPECT_EQ(InstanceLockName("C:\\Zo\xc3\xab\\corvman.exe"), InstanceLockName("c:\\ZO\xc3\x8b\\CorvMan.exe"));
}

TEST(WindowsInstanceLock, AnotherSpellingOfTheRunningProgramFindsItsLockHeld) {
    const std::string exe = "C:\\Corv\\test-" + std::to_string(::GetCurrentProcessId()) + "\\corvman.exe";
    EXPECT_FALSE(AnotherInstanceHoldsLock(exe));  // created, kept until the process ends
    EXPECT_TRUE(
        AnotherInstanceHoldsLock("c:\\CORV\\TEST-" + std::to_string(::GetCurrentProcessId()) + "\\CORVMAN.EXE"));
}

}  // namespace
}  // namespace corv
