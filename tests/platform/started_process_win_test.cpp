// The program under the started process on Windows: it ends as the program
// does, at once once the program's first thread has ended even while another
// is held, and takes the program with it when it is ended. The test starts
// itself again as the program (its own main).
#include "platform/started_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win_text.h"
#include "temp_dir.h"

using namespace corv;
using corv::test::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The program's side, run as `<test> --program MODE FILE CODE`.
std::string g_lingerMark;
void Linger() {
    if (StartedProcessId() == static_cast<long>(::GetCurrentProcessId())) return;  // the started process's own exit
    ::Sleep(700);
    WriteFile(g_lingerMark, "done");
}

DWORD WINAPI Held(void*) {
    ::Sleep(30000);
    return 0;
}

int RunProgram(const std::string& mode, const std::string& file, int code) {
    if (mode == "slow") {  // its ending takes a while: registered before, it runs last
        g_lingerMark = file + ".lingered";
        std::atexit(Linger);
    }
    RunUnderStartedProcess();
    WriteFile(file, std::to_string(::GetCurrentProcessId()) + " " + std::to_string(StartedProcessId()));
    if (mode == "wait") ::Sleep(30000);
    if (mode == "held") {
        // A thread still there when the first thread has ended (as one held in
        // a request to a share that stopped answering is): the process lives on.
        ::CloseHandle(::CreateThread(nullptr, 0, Held, nullptr, 0, nullptr));
        ProgramIsEnding();
        ::ExitThread(static_cast<DWORD>(code));
    }
    return code;
}

struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};

Started Start(const std::string& mode, const std::string& file, int code = 0) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --program " + win::Wide(mode) + L" \"" + win::Wide(file) +
                        L"\" " + std::to_wstring(code);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info)) return {};
    ::CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

// The program's process, by the ids it wrote: its own, and the started one.
struct Ids {
    unsigned long own = 0;
    long started = 0;
};
Ids ProgramIds(const std::string& file) {
    Ids ids;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (std::sscanf(ReadFile(file).c_str(), "%lu %ld", &ids.own, &ids.started) == 2) break;
        ::Sleep(5);
    }
    return ids;
}

bool GoneWithin(DWORD id, DWORD ms) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;
    const bool gone = ::WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return gone;
}

void EndProgram(DWORD id) {
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, id)) {
        ::TerminateProcess(process, 9);
        ::CloseHandle(process);
    }
}

class StartedProcessTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string file = dir / "program";
};

TEST_F(StartedProcessTest, EndsWithTheProgramsExitCode) {
    const struct {
        const char* mode;
        int code;
    } cases[] = {{"exit", 0}, {"exit", 7}, {"exit", 255}, {"slow", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.code));
        std::remove(file.c_str());
        const Started started = Start(c.mode, file, c.code);
        ASSERT_TRUE(started.process);
        ASSERT_EQ(::WaitForSingleObject(started.process, 20000), WAIT_OBJECT_0);
        DWORD code = 1234;
        ::GetExitCodeProcess(started.process, &code);
        ::CloseHandle(started.process);
        EXPECT_EQ(code, static_cast<DWORD>(c.code));
        // The program ran in a process of its own that knows the started one.
        const Ids ids = ProgramIds(file);
        EXPECT_NE(ids.own, 0u);
        EXPECT_NE(ids.own, started.id);
        EXPECT_EQ(ids.started, static_cast<long>(started.id));
        // What the program's ending does after its exit is waited for.
        if (std::string(c.mode) == "slow") {
            EXPECT_EQ(ReadFile(file + ".lingered"), "done");
        }
    }
}

TEST_F(StartedProcessTest, EndsOnceTheFirstThreadHasEndedWhileAnotherIsHeld) {
    const auto t0 = Clock::now();
    const Started started = Start("held", file, 5);
    ASSERT_TRUE(started.process);
    const Ids ids = ProgramIds(file);
    ASSERT_NE(ids.own, 0u);
    const bool ended = ::WaitForSingleObject(started.process, 10000) == WAIT_OBJECT_0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    DWORD code = 1234;
    ::GetExitCodeProcess(started.process, &code);
    ::CloseHandle(started.process);
    ASSERT_TRUE(ended) << "the started process waits for the held thread";
    EXPECT_EQ(code, 5u);
    EXPECT_LT(ms, 10000);
    // The program goes with the started process as soon as its thread can.
    EXPECT_TRUE(GoneWithin(ids.own, 5000));
    EndProgram(ids.own);
}

TEST_F(StartedProcessTest, EndingTheStartedProcessEndsTheProgram) {
    const Started started = Start("wait", file);
    ASSERT_TRUE(started.process);
    const Ids ids = ProgramIds(file);
    ASSERT_NE(ids.own, 0u);
    EXPECT_FALSE(GoneWithin(ids.own, 0));
    ::TerminateProcess(started.process, 9);
    ::CloseHandle(started.process);
    EXPECT_TRUE(GoneWithin(ids.own, 5000)) << "the program outlived the process it was started as";
    EndProgram(ids.own);
}

TEST(NetworkFilesystemTest, UncPathsAndLocalDrives) {
    const struct {
        const char* path;
        bool network;
    } cases[] = {
        {"\\\\server\\share\\REGLIST.CSV", true},
        {"//server/share/REGLIST.CSV", true},
        {"\\\\?\\UNC\\server\\share\\REGLIST.CSV", true},
        {"\\\\.\\pipe\\corvman", false},
        {"C:\\windows\\REGLIST.CSV", false},
        {"\\\\?\\C:\\windows\\REGLIST.CSV", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OnANetworkFilesystem(c.path), c.network) << c.path;
    // The test's own folder is on a local disk (under Wine: the Linux folder
    // that its drive shows, judged by the Linux system's table of mounts).
    TempDir dir;
    EXPECT_FALSE(OnANetworkFilesystem(dir / "REGLIST.CSV")) << dir / "REGLIST.CSV";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--program") == 0) return RunProgram(argv[2], argv[3], std::atoi(argv[4]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
