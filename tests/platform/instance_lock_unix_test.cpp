// The private runtime folder, and the instance lock that lives in it as
// Linux keeps it: held across processes, dropped with its process.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/runtime_folder.h"
#include "temp_dir.h"

using namespace corv;
using corv::test::TempDir;

namespace {

// Points XDG_RUNTIME_DIR at a fresh temporary folder for each test, so the runtime folder and lock
// are made there and removed afterwards.
class RuntimeTest : public ::testing::Test {
protected:
    TempDir dir;
    // Relies on `dir` being declared first: members are initialised in declaration order.
    std::string folder = dir / "corvman-dde";
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // What a separate process sees: its own lock attempt.
    bool OtherProcessSeesLockHeld(const std::string& exe) {
        // The child takes its own attempt and reports through its exit code, 1 for held; a crash
        // or signal reads as not held.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(AnotherInstanceHoldsLock(exe) ? 1 : 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    }
};

TEST_F(RuntimeTest, FolderIsCreatedPrivate) {
    ASSERT_EQ(PrivateRuntimeFolder(), folder);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    // Only the permission bits are compared: owner read, write and search, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeTest, ARuntimeFolderTooDeepForSocketPathsGivesWayToAPrivateOneInTmp) {
    // A 90-character component makes the runtime path too long for a socket path.
    const std::string deep = dir / std::string(90, 'x');
    std::filesystem::create_directories(deep);
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    const auto chosen = PrivateRuntimeFolder();
    ASSERT_TRUE(chosen);
    // The fallback is named by effective user id, for example /tmp/corvman-dde-1000 for euid 1000.
    EXPECT_EQ(*chosen, "/tmp/corvman-dde-" + std::to_string(::geteuid()));
    // The folder must leave at least 25 bytes of sun_path for the socket name inside it.
    EXPECT_LT(chosen->size() + 25, sizeof(sockaddr_un::sun_path));
}

TEST_F(RuntimeTest, FolderOthersMayWriteToOrALinkIsRefused) {
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), 0777);
    // A world-writable folder is refused.
    EXPECT_FALSE(PrivateRuntimeFolder().has_value());
    ::rmdir(folder.c_str());
    ::mkdir((dir / "elsewhere").c_str(), 0700);
    // A link is refused even when its target is private, since lstat sees the link itself.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), folder.c_str()), 0);
    EXPECT_FALSE(PrivateRuntimeFolder().has_value());
}

TEST_F(RuntimeTest, FolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    ::mkdir(folder.c_str(), 0700);
    // Hands the folder to uid and gid 65534, which is not the root user running the test.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(PrivateRuntimeFolder().has_value());
    // ...and so the instance test counts the start as a first instance.
    EXPECT_FALSE(AnotherInstanceHoldsLock("/opt/corv/bin/corvman"));
}

TEST_F(RuntimeTest, LockNameTellsPathsThatDifferInCaseApart) {
    EXPECT_NE(InstanceLockName("/opt/a/bin/corvman"), InstanceLockName("/OPT/a/bin/corvman"));
}

TEST_F(RuntimeTest, LockIsHeldForTheSamePathOnlyAndDroppedWithItsProcess) {
    // The first child finds the lock free because this process holds none yet.
    EXPECT_FALSE(OtherProcessSeesLockHeld("/opt/a/bin/corvman"));  // the child's lock died with it
    EXPECT_FALSE(AnotherInstanceHoldsLock("/opt/a/bin/corvman"));  // this process takes it
    EXPECT_TRUE(OtherProcessSeesLockHeld("/opt/a/bin/corvman"));
    // A different executable path gets its own lock name, so it is not held.
    EXPECT_FALSE(OtherProcessSeesLockHeld("/opt/b/bin/corvman"));
}

}  // namespace
