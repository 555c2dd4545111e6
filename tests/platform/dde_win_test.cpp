// The hand-over when nobody answers the conversation: Windows' processes.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/instance_lock.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/win_text.h"
#include "temp_dir.h"
#include "test_system.h"

namespace corv {
namespace {

using test::TempDir;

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
    const std::string built = ExecutablePath().substr(0, LastSeparator(ExecutablePath()) + 1) + "corvman.exe";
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

}  // namespace
}  // namespace corv
