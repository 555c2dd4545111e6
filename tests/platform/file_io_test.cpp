// What the file layer promises on every system: a writer knows the identity
// of the file it wrote; the writers' lock has one holder. (Identities against
// changes made by others: register_document_test.)
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
}  // namespace corv
