// The register's files where Windows differs: files replaced while others
// hold them open, identities, the writers' lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/file_io.h"
#include "platform/win_text.h"
#include "register/register_document.h"
#include "register/register_error.h"
#include "register_records.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::Item;
using test::Line;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A register on the screen, read from the file as given.
class WindowsRegisterFile : public ::testing::Test {
protected:
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    RegisterDocument doc;
    void Show(const std::string& content) {
        WriteBytes(path, content);
        doc.Load(path);
        doc.Fill();
    }
};

HANDLE OpenShared(const std::string& path, DWORD share) {
    return ::CreateFileW(win::Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// The register on the screen holds nothing of the file open (it is read into
// memory, not mapped): another writer replaces it at once, and the list follows.
TEST_F(WindowsRegisterFile, AShownRegisterDoesNotStandInAnotherWritersWay) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += Line("ID" + std::to_string(i));
    Show(many);
    ASSERT_EQ(doc.Model().Size(), 20000u);
    WriteBytes(dir / "theirs.tmp", Line("THEIRS"));
    EXPECT_TRUE(
        ::MoveFileExW(win::Wide(dir / "theirs.tmp").c_str(), win::Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        << ::GetLastError();
    EXPECT_TRUE(doc.ReloadIfChanged());
    EXPECT_EQ(doc.Model().Size(), 1u);
    // A reader that shares everything may read while a store replaces the file.
    InputFile reader;
    ASSERT_TRUE(reader.Open(path));
    std::thread readerLetsGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reader.Close();
    });
    doc.Store(Item("MINE"), false);
    readerLetsGo.join();
    EXPECT_EQ(ReadBytes(path), Line("THEIRS") + Line("MINE"));
}

// Another desk's viewer or a backup tool that holds the register open with
// every kind of sharing: the store replaces it all the same.
TEST_F(WindowsRegisterFile, AReaderThatSharesEverythingDoesNotBlockAStore) {
    Show(Line("A"));
    HANDLE viewer = OpenShared(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    doc.Store(Item("B"), false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::CloseHandle(viewer);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B"));
}

// A scanner that holds the file without delete sharing for a moment delays
// the replace; one that never lets go makes it fail with the register's error,
// and the change stays in the rows for the next write.
TEST_F(WindowsRegisterFile, AReplaceRefusedForAMomentIsTriedAgainAndNothingIsLost) {
    Show(Line("A"));

    HANDLE scanner = OpenShared(path, FILE_SHARE_READ);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::CloseHandle(scanner);
    });
    doc.Store(Item("B"), false);
    letGo.join();
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B"));

    scanner = OpenShared(path, FILE_SHARE_READ);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(doc.Store(Item("C"), false), RegisterError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // bounded
    ::CloseHandle(scanner);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B"));
    doc.Store(Item("D"), false);
    EXPECT_EQ(ReadBytes(path), Line("A") + Line("B") + Line("C") + Line("D"));
    // No temporary is left beside the register.
    for (const auto& entry : std::filesystem::directory_iterator(test::PathOf(dir.Path()))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name, "REGLIST.CSV");
    }
}

// An appender that holds the register open keeps the replace waiting; what it
// appends meanwhile goes into the new file, not lost with the old one.
TEST_F(WindowsRegisterFile, AnAppenderHoldingTheRegisterOpenIsWaitedForAndItsRecordKept) {
    Show(Line("A"));
    const HANDLE appender = ::CreateFileW(win::Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(appender, INVALID_HANDLE_VALUE);
    std::thread writes([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string late = Line("LATE");
        DWORD put = 0;
        ::WriteFile(appender, late.data(), static_cast<DWORD>(late.size()), &put, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::CloseHandle(appender);
    });
    doc.Store(Item("MINE"), false);
    writes.join();
    // Its record is taken in at the end of the write, or the write is made
    // again on the file it appended to: both records are there, once each.
    const std::string now = ReadBytes(path);
    EXPECT_TRUE(now == Line("A") + Line("MINE") + Line("LATE") || now == Line("A") + Line("LATE") + Line("MINE"))
        << now;
    EXPECT_FALSE(doc.ReloadIfChanged());
}

}  // namespace
}  // namespace corv
