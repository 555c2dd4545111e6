// What the instance lock promises on every system: one program, one lock name;
// the first taker holds the lock and every later one finds it held.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Where the system keeps its locks in a runtime folder, a private one for the test.
    void SetUp() override { test::SetEnv("XDG_RUNTIME_DIR", dir.Path()); }
    void TearDown() override { test::UnsetEnv("XDG_RUNTIME_DIR"); }
};

TEST_F(InstanceLockTest, OneProgramHasOneNameAndTheNameHoldsNoSeparator) {
    const std::string a = dir / "a/corvman", b = dir / "b/corvman";
    EXPECT_EQ(InstanceLockName(a), InstanceLockName(a));
    EXPECT_NE(InstanceLockName(a), InstanceLockName(b));
    EXPECT_NE(InstanceLockName(a), InstanceLockName(a + "2"));
    EXPECT_EQ(InstanceLockName(a).find_first_of("/\\"), std::string::npos);
}

TEST_F(InstanceLockTest, TheFirstTakerHoldsTheLockAndLaterOnesFindItHeld) {
    const std::string program = dir / "bin/corvman";
    EXPECT_FALSE(AnotherInstanceHoldsLock(program));  // taken, and kept until the process ends
    EXPECT_TRUE(AnotherInstanceHoldsLock(program));
    EXPECT_FALSE(AnotherInstanceHoldsLock(dir / "other/corvman"));
    EXPECT_FALSE(AnotherInstanceHoldsLock(""));  // no path known: a first instance
}

// A process whose window has closed lets go of its locks before it ends: the
// next start is a first instance even while this one is still there.
TEST_F(InstanceLockTest, LettingGoMakesTheNextTakerTheFirst) {
    const std::string program = dir / "bin/corvman", other = dir / "other/corvman";
    EXPECT_FALSE(AnotherInstanceHoldsLock(program));
    EXPECT_FALSE(AnotherInstanceHoldsLock(other));
    ASSERT_TRUE(AnotherInstanceHoldsLock(program));
    LetGoOfInstanceLocks();
    EXPECT_FALSE(AnotherInstanceHoldsLock(program));  // free: taken again
    EXPECT_FALSE(AnotherInstanceHoldsLock(other));
    EXPECT_TRUE(AnotherInstanceHoldsLock(program));
    LetGoOfInstanceLocks();
}

}  // namespace
}  // namespace corv
