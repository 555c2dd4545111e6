// Change notifications of the register's folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

int WaitFor(const std::atomic<int>& told, int count) {
    for (int i = 0; i < 200 && told < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return told.load();
}

TEST(FolderWatchTest, TellsAReplaceAndAnAppendOfItsFileOnly) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, Line("A"));
    std::atomic<int> told{0};
    FolderWatch watch(path, [&] { ++told; });
    ASSERT_TRUE(watch.Watching());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the folder is looked up on the watch's thread
    WriteBytes(dir / "other.txt", "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(told, 0);
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open() && writer.Write(Line("B")) && writer.Commit());
    EXPECT_GE(WaitFor(told, 1), 1);
    const int afterReplace = told;
    std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << Line("C");
    EXPECT_GT(WaitFor(told, afterReplace + 1), afterReplace);
}

// A folder that is not there when the watch starts brings no call, even once
// it is made, and the watch goes as any other.
TEST(FolderWatchTest, AFolderThatIsNotThereBringsNoCall) {
    TempDir dir;
    std::atomic<int> told{0};
    const std::string folder = dir / "later";
    const std::string path = dir / "later/REGLIST.CSV";
    {
        FolderWatch watch(path, [&] { ++told; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::filesystem::create_directory(test::PathOf(folder));
        WriteBytes(path, Line("A"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(told, 0);
}

// Once the watch is gone no call comes, though its file keeps changing: the
// callback's own state may go with the watch.
TEST(FolderWatchTest, NoCallComesOnceTheWatchIsGone) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; writing; ++i) WriteBytes(path, Line(std::to_string(i)));
    });
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> told{0}, afterGone{0};
        std::atomic<bool> gone{false};
        {
            FolderWatch watch(path, [&] {
                ++told;
                if (gone) ++afterGone;
            });
            WaitFor(told, 1);
        }
        gone = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(afterGone, 0) << "round " << round;
    }
    writing = false;
    writer.join();
}

}  // namespace
}  // namespace corv
