// What a share's client answers here: EIO while it has lost its server, and
// failed creates. The writers' lock where placing one fails is made to fail by
// a name: a register's name so long that its lock's name still fits the
// system's limit of a name (255 bytes) but a temporary's name, longer by the
// host and the process, does not. A share's client fails a create the same
// way for a moment while another desk's lock is placed or taken away beside it.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/file_io_system.h"
#include "temp_dir.h"

namespace corv {
namespace {

using test::TempDir;
using test::WriteBytes;

// A client that lost its server answers EIO to every call until it has
// connected again: the call is made again meanwhile. Any other failure is an
// answer at once.
TEST(AskAgainWhileServerLost, AsksAgainThroughEioOnlyAndGivesTheLastAnswer) {
    int calls = 0;
    EXPECT_TRUE(AskAgainWhileServerLost([&] {
        if (++calls == 4) return true;
        errno = EIO;
        return false;
    }));
    EXPECT_EQ(calls, 4);

    calls = 0;
    EXPECT_FALSE(AskAgainWhileServerLost([&] {
        ++calls;
        errno = ENOENT;  // not there: a true answer
        return false;
    }));
    EXPECT_EQ(calls, 1);

    calls = 0;
    EXPECT_FALSE(AskAgainWhileServerLost([&] {
        errno = ++calls < 3 ? EIO : EACCES;
        return false;
    }));
    EXPECT_EQ(calls, 3);
}

TEST(WriterLock, PlacingThatFailsBesideAnotherHoldersLockWaitsForItAndNamesTheHolder) {
    TempDir dir;
    const std::string name(240, 'R');  // ".<name>.writing" is 249 bytes
    const std::string path = dir / name;
    ASSERT_NE(::mkdir((dir / std::string(256, 'T')).c_str(), 0755), 0);  // a temporary's name is longer
    // Another writer's lock as it places one: a live process on this computer.
    const std::string lock = dir / ("." + name + ".writing");
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    WriteBytes(lock + "/owner", "corvman writer lock\nuser=OTHERDESK\nhost=" + std::string(host) +
                                    "\npid=" + std::to_string(::getpid()) +
                                    "\nsince=" + std::to_string(std::time(nullptr)) + "\n");

    WriterLock waiting(path, 400);
    EXPECT_FALSE(waiting.Held());
    EXPECT_FALSE(waiting.Unavailable());  // in use, not "cannot be written"
    EXPECT_EQ(waiting.Holder().user, "OTHERDESK");
    EXPECT_TRUE(std::filesystem::exists(lock + "/owner"));  // the holder's lock stays

    // With no lock there, the same failure means the folder cannot be written.
    std::filesystem::remove_all(lock);
    WriterLock alone(path, 400);
    EXPECT_FALSE(alone.Held());
    EXPECT_TRUE(alone.Unavailable());
}

// A lock folder without its owner file, where no lock can be placed, names
// nobody: the folder cannot be written, not "in use".
TEST(WriterLock, OwnerlessLockFolderWherePlacingFailsIsUnavailable) {
    TempDir dir;
    const std::string name(240, 'R');
    const std::string path = dir / name;
    const std::string lock = dir / ("." + name + ".writing");
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    // Another file in it keeps it from being removed as an empty lock.
    WriteBytes(lock + "/other", "x");
    WriterLock waiting(path, 300);
    EXPECT_FALSE(waiting.Held());
    EXPECT_TRUE(waiting.Unavailable());
}

}  // namespace
}  // namespace corv
