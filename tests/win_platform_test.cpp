// The Windows services the program stands on, where Windows differs from
// other systems: files replaced while others hold them, the named instance
// lock, change notifications, programs started with an argument vector, the
// ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "register_records.h"
#include "platform/code_page.h"
#include "platform/file_io.h"
#include "platform/folder_watch.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/win_text.h"
#include "register/register_document.h"
#include "register/register_error.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

constexpr const char* kEchoArguments = "--echo-arguments";

using test::Item;
using test::Line;

HANDLE OpenShared(const std::string& path, DWORD share) {
    return ::CreateFileW(win::Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

TEST(WindowsInstanceLock, PathsMeetWithoutRegardToCaseAndDifferentPathsDoNot) {
    EXPECT_EQ(InstanceLockName("C:\\Corv\\corvman.exe"), InstanceLockName("c:\\corv\\CORVMAN.EXE"));
    EXPECT_NE(InstanceLockName("C:\\Corv\\corvman.exe"), InstanceLockName("C:\\Corv2\\corvman.exe"));
    EXPECT_EQ(InstanceLockName("C:\\Zo\xc3\xab\\corvman.exe"), InstanceLockName("c:\\ZO\xc3\x8b\\CorvMan.exe"));
    // A name the system accepts for a named object: no backslash.
    EXPECT_EQ(InstanceLockName("C:\\Corv\\corvman.exe").find('\\'), std::string::npos);
}

TEST(WindowsInstanceLock, TheFirstCreatesTheMutexAndLaterOnesFindIt) {
    const std::string exe = "C:\\Corv\\test-" + std::to_string(::GetCurrentProcessId()) + "\\corvman.exe";
    EXPECT_FALSE(AnotherInstanceHoldsLock(exe));  // created, kept until the process ends
    EXPECT_TRUE(AnotherInstanceHoldsLock(exe));
    EXPECT_TRUE(AnotherInstanceHoldsLock("c:\\CORV\\TEST-" + std::to_string(::GetCurrentProcessId()) + "\\CORVMAN.EXE"));
    EXPECT_FALSE(AnotherInstanceHoldsLock(exe + ".copy"));
}

// The processes started from parent, and from those, whose program is name.
std::set<DWORD> DescendantsNamed(DWORD parent, const std::wstring& name, std::set<DWORD> known) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return known;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if ((entry.th32ParentProcessID == parent || known.count(entry.th32ParentProcessID)) &&
            ::lstrcmpiW(entry.szExeFile, name.c_str()) == 0)
            known.insert(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return known;
}

bool Running(DWORD pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

TEST(WindowsHandOver, NobodyAnsweringStartsOneCopyAtMostAndEveryCopyEnds) {
    TempDir dir;
    std::filesystem::create_directories(test::PathOf(dir / "bin"));
    const std::string exe = dir / "bin/corvman.exe";
    // The program is built beside this test.
    const std::string built = ExecutablePath().substr(0, win::LastSeparator(ExecutablePath()) + 1) + "corvman.exe";
    std::filesystem::copy_file(test::PathOf(built), test::PathOf(exe));
    // This process holds the program's instance lock and serves nothing: a start
    // of the program is a second instance that nobody answers.
    ASSERT_FALSE(AnotherInstanceHoldsLock(exe));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = L"\"" + win::Wide(exe) + L"\"";
    ASSERT_TRUE(::CreateProcessW(win::Wide(exe).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::set<DWORD> seen{process.dwProcessId};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    bool anyRunning = true;
    while (anyRunning && std::chrono::steady_clock::now() < deadline) {
        seen = DescendantsNamed(::GetCurrentProcessId(), L"corvman.exe", seen);
        anyRunning = false;
        for (DWORD pid : seen) anyRunning = anyRunning || Running(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(anyRunning) << "a copy is still running after 40 s";
    // The start and the one copy it started, minimised, to try once more.
    EXPECT_EQ(seen.size(), 2u);
    // A second instance reads and writes no settings and makes no register folder.
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "bin/CORVMAN.INI")));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "LOG")));
}

// The register on the screen holds nothing of the file open (it is read into
// memory, not mapped): another writer replaces it at once, and the list follows.
TEST(WindowsRegisterFile, AShownRegisterDoesNotStandInAnotherWritersWay) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    std::string many;
    for (int i = 0; i < 20000; ++i) many += Line("ID" + std::to_string(i));
    WriteBytes(path, many);
    RegisterDocument doc;
    doc.Load(path);
    doc.Fill();
    ASSERT_EQ(doc.Model().Size(), 20000u);
    WriteBytes(dir / "theirs.tmp", Line("THEIRS"));
    EXPECT_TRUE(::MoveFileExW(win::Wide(dir / "theirs.tmp").c_str(), win::Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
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
TEST(WindowsRegisterFile, AReaderThatSharesEverythingDoesNotBlockAStore) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, Line("A"));
    RegisterDocument doc;
    doc.Load(path);
    doc.Fill();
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
TEST(WindowsRegisterFile, AReplaceRefusedForAMomentIsTriedAgainAndNothingIsLost) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, Line("A"));
    RegisterDocument doc;
    doc.Load(path);
    doc.Fill();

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
TEST(WindowsRegisterFile, AnAppenderHoldingTheRegisterOpenIsWaitedForAndItsRecordKept) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, Line("A"));
    RegisterDocument doc;
    doc.Load(path);
    doc.Fill();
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
    EXPECT_TRUE(now == Line("A") + Line("MINE") + Line("LATE") || now == Line("A") + Line("LATE") + Line("MINE")) << now;
    EXPECT_FALSE(doc.ReloadIfChanged());
}

TEST(WindowsRegisterFile, IdentityTellsAReplaceAWriteAndAnAppend) {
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
    EXPECT_FALSE(IdentityOf(dir.Path()).exists);
}

TEST(WindowsRegisterFile, AWriterLockIsExclusiveBetweenHolders) {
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
    EXPECT_TRUE(WriterLock(dir / "no-such-folder\\REGLIST.CSV", 0).Unavailable());
}

TEST(WindowsFolderWatch, TellsAReplaceAndAnAppendOfItsFileOnly) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, Line("A"));
    std::atomic<int> told{0};
    FolderWatch watch(path, [&] { ++told; });
    ASSERT_TRUE(watch.Watching());
    auto waitFor = [&](int count) {
        for (int i = 0; i < 200 && told < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return told.load();
    };
    WriteBytes(dir / "other.txt", "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(told, 0);
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open() && writer.Write(Line("B")) && writer.Commit());
    EXPECT_GE(waitFor(1), 1);
    const int afterReplace = told;
    std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << Line("C");
    EXPECT_GT(waitFor(afterReplace + 1), afterReplace);
}

// What a started program gets is exactly the argument vector: blanks, quotes
// and backslashes stay inside their argument.
TEST(WindowsStartProgram, ArgumentsArriveExactlyAsGiven) {
    TempDir dir;
    const std::vector<std::string> args = {"plain", "with blank", "quote\"inside", "trailing\\", "back\\\\slashes\\\"q",
                                           "", "mailto:o'brien@x; del C:\\*", "Zo\xc3\xab"};
    for (const bool throughShell : {false, true}) {
        SCOPED_TRACE(throughShell ? "through the shell" : "made directly");
        const std::string out = dir / (throughShell ? "shell.txt" : "direct.txt");
        std::vector<std::string> given = {kEchoArguments, out};
        given.insert(given.end(), args.begin(), args.end());
        StartOptions options;
        if (!throughShell) options.extraEnv = {"CORV_TEST_VARIABLE=seen"};
        ASSERT_TRUE(StartProgram(ExecutablePath(), given, options));
        for (int i = 0; i < 500 && !std::filesystem::exists(test::PathOf(out)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string expected;
        for (const auto& arg : args) expected += arg + "\n";
        expected += throughShell ? "-\n" : "seen\n";
        EXPECT_EQ(ReadBytes(out), expected);
    }
}

TEST(WindowsStartProgram, ProgramsAreFoundWhereTheSystemFindsThem) {
    const auto cmd = FindProgram("cmd");
    ASSERT_TRUE(cmd.has_value());
    EXPECT_TRUE(IsExecutableFile(*cmd));
    EXPECT_EQ(FindProgram("no-such-program-here"), std::nullopt);
    TempDir dir;
    WriteBytes(dir / "form.pdf", "%PDF");
    EXPECT_FALSE(IsExecutableFile(dir / "form.pdf"));  // a document opens through the shell instead
}

TEST(WindowsCodePage, TheSystemsAnsiCodePageDecodesEightBitRegisters) {
    EXPECT_EQ(SystemCodePage().number, ::GetACP());
    if (::GetACP() != 1252) GTEST_SKIP() << "the cases below are written for Windows-1252";
    EXPECT_EQ(SystemCodePage().high[0xE9 - 0x80], U'\u00E9');
    EXPECT_EQ(SystemCodePage().high[0x80 - 0x80], U'\u20AC');
    EXPECT_EQ(SettingsTextFromFile("C:\\Zo\xeb"), "C:\\Zo\xc3\xab");           // ANSI, as the system writes it
    EXPECT_EQ(SettingsTextFromFile("C:\\Zo\xc3\xab"), "C:\\Zo\xc3\xab");       // UTF-8 stays
    EXPECT_EQ(SettingsTextForFile("C:\\Zo\xc3\xab"), "C:\\Zo\xeb");            // what the code page holds goes in ANSI
    EXPECT_EQ(SettingsTextForFile("C:\\\xd0\x96"), "C:\\\xd0\x96");            // what it cannot hold stays UTF-8
}

}  // namespace
}  // namespace corv

// Started again by the argument test: writes its arguments, one a line, then
// the test variable's value ("-" when it has none), and ends.
int main(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count >= 3 && corv::win::Utf8(wide[1]) == corv::kEchoArguments) {
        std::string text;
        for (int i = 3; i < count; ++i) text += corv::win::Utf8(wide[i]) + "\n";
        const char* variable = std::getenv("CORV_TEST_VARIABLE");
        text += std::string(variable && *variable ? variable : "-") + "\n";
        const std::string out = corv::win::Utf8(wide[2]);
        corv::test::WriteBytes(out + ".part", text);
        std::filesystem::rename(corv::test::PathOf(out + ".part"), corv::test::PathOf(out));
        return 0;
    }
    ::LocalFree(wide);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
