// Change notifications of the register's folder on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/file_io.h"
#include "platform/folder_watch.h"
#include "register_records.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::Line;
using test::TempDir;
using test::WriteBytes;

TEST(WindowsFolderWatch, TellsAReplaceAndAnAppendOfItsFileOnly) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, Line("A"));
    std::atomic<int> told{0};
    FolderWatch watch(path, [&] { ++told; });
    ASSERT_TRUE(watch.Watching());
    // waitFor polls every 10 ms, at most 200 times, so after about 2 s it gives up and returns the
    // count as it stands; a missed call then fails the expectation instead of hanging the test.
    auto waitFor = [&](int count) {
        for (int i = 0; i < 200 && told < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return told.load();
    };
    WriteBytes(dir / "other.txt", "x");
    // The pause leaves the watch time to report the unrelated file; told still at 0 shows that
    // only changes to the register's own name bring a call.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(told, 0);
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open() && writer.Write(Line("B")) && writer.Commit());
    EXPECT_GE(waitFor(1), 1);
    // The count is taken after the replace because a replace may bring more than one call; the
    // append must then raise it by at least one more.
    const int afterReplace = told;
    std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << Line("C");
    EXPECT_GT(waitFor(afterReplace + 1), afterReplace);
}

}  // namespace
}  // namespace corv
