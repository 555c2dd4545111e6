// What the file layer promises on every system: a writer knows the identity
// of the file it wrote; the writers' lock has one holder. (Identities against
// changes made by others: register_document_test.)
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_io_system.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::TempDir;
using test::WriteBytes;

// The identity a writer reports is the one the path has after its replace (the
// register tells its own write from another's by it); a later touch changes it.
TEST(AtomicFileWriter, WrittenIsTheIdentityThePathHasAfterTheReplace) {
    TempDir dir;
    const std::string path = dir / "f.csv";
    WriteBytes(path, "abc");
    const FileIdentity first = IdentityOf(path);
    ASSERT_TRUE(first.exists);
    EXPECT_NE(first.inode, 0u);
    EXPECT_EQ(IdentityOf(path), first);
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("abc"));
    ASSERT_TRUE(writer.Commit());
    const FileIdentity replaced = IdentityOf(path);
    EXPECT_NE(replaced.inode, first.inode);
    EXPECT_EQ(replaced, writer.Written());  // what the writer saw is what the path holds
    test::ShiftModifiedTime(path, 1);
    EXPECT_NE(IdentityOf(path), replaced);
}

TEST(WriterLock, IsExclusiveBetweenHoldersAndUnavailableWhereNoFolderIs) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    auto first = std::make_unique<WriterLock>(path, 0);
    ASSERT_TRUE(first->Held());
    WriterLock busy(path, 50);
    EXPECT_FALSE(busy.Held());
    EXPECT_FALSE(busy.Unavailable());
    first.reset();
    WriterLock second(path, 0);
    EXPECT_TRUE(second.Held());
    EXPECT_TRUE(WriterLock(dir / "no-such-folder/REGLIST.CSV", 0).Unavailable());
}

// A writer killed while it broke a stale lock leaves its turn to break one
// behind: a starting desk's sweep takes it away with its dead holder, and
// leaves a breaker at work alone.
TEST(SweepStaleTemporaries, TakesAwayOnlyTheBreakingTurnOfADeadBreaker) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    const std::string turn = dir / ".REGLIST.CSV.writing.break";
    const auto placeTurn = [&](const std::string& host, int64_t pid) {
        std::filesystem::remove_all(test::PathOf(turn));
        ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(turn)));
        WriteBytes(dir / ".REGLIST.CSV.writing.break/owner",
                   "corvman writer lock\nuser=alice\nhost=" + host + "\npid=" + std::to_string(pid) +
                       "\nsince=" + std::to_string(std::time(nullptr)) + "\n");
    };
    const auto turnThere = [&] { return std::filesystem::exists(test::PathOf(turn)); };
    WriteBytes(path, "\"A\"\r\n");

    placeTurn(sys::HostName(), sys::ProcessId());  // breaking this instant
    SweepStaleTemporaries(path);
    EXPECT_TRUE(turnThere());
    placeTurn("OTHERDESK", 4242);  // another computer's, fresh
    SweepStaleTemporaries(path);
    EXPECT_TRUE(turnThere());
    placeTurn(sys::HostName(), 2147483600);  // killed mid-way on this computer
    SweepStaleTemporaries(path);
    EXPECT_FALSE(turnThere());
}

}  // namespace
}  // namespace corv
