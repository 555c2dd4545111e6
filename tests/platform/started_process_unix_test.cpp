// The program under the started process: it ends as the program does, at once
// once the program's first thread has ended even while another is held, and
// takes the program with it when it is killed. The test starts itself again as
// the program (its own main).
#include "platform/started_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "temp_dir.h"

using namespace corv;
using corv::test::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

std::string g_self;

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The program's side, run as `<test> --program MODE FILE [CODE]`.
std::string g_lingerMark;
void Linger() {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    WriteFile(g_lingerMark, "done");
}

int RunProgram(const std::string& mode, const std::string& file, int code) {
    if (mode == "slow") {  // its ending takes a while: registered before, it runs last
        g_lingerMark = file + ".lingered";
        std::atexit(Linger);
    }
    RunUnderStartedProcess();
    WriteFile(file, std::to_string(::getpid()) + " " + std::to_string(StartedProcessId()));
    if (mode == "signal") ::kill(::getpid(), SIGTERM);
    if (mode == "wait") std::this_thread::sleep_for(std::chrono::seconds(30));
    if (mode == "held") {
        // A thread still held when the first thread has ended (as one waiting
        // on a share that stopped answering is): the process lives on.
        std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(30)); }).detach();
        ProgramIsEnding();
        ::syscall(SYS_exit, code);
    }
    return code;
}

pid_t Start(const std::string& mode, const std::string& file, int code = 0) {
    const std::string codeText = std::to_string(code);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(g_self.c_str(), g_self.c_str(), "--program", mode.c_str(), file.c_str(), codeText.c_str(), nullptr);
        ::_exit(127);
    }
    return pid;
}

// The started process's status, once it has ended within ms.
std::optional<int> WaitEnd(pid_t pid, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The program's process, by the ids it wrote: its own, and the started one.
struct Ids {
    pid_t own = 0;
    long started = 0;
};
Ids ProgramIds(const std::string& file) {
    Ids ids;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const std::string text = ReadFile(file);
        if (std::sscanf(text.c_str(), "%d %ld", &ids.own, &ids.started) == 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ids;
}

// Every thread of the process has ended (a zombie not reaped yet has).
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() &&
           (text[close + 2] == 'Z' || text[close + 2] == 'X');
}
bool GoneWithin(pid_t pid, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!Gone(pid)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class StartedProcessTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string file = dir / "program";
};

TEST_F(StartedProcessTest, EndsWithTheProgramsExitCodeOrSignal) {
    const struct {
        const char* mode;
        int code;
        bool signalled;
        int expected;
    } cases[] = {
        {"exit", 0, false, 0},
        {"exit", 7, false, 7},
        {"exit", 255, false, 255},
        {"slow", 3, false, 3},
        {"signal", 0, true, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.code));
        std::remove(file.c_str());
        const pid_t started = Start(c.mode, file, c.code);
        const auto status = WaitEnd(started, 10000);
        ASSERT_TRUE(status.has_value());
        if (c.signalled) {
            ASSERT_TRUE(WIFSIGNALED(*status));
            EXPECT_EQ(WTERMSIG(*status), c.expected);
        } else {
            ASSERT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), c.expected);
        }
        // The program ran in a process of its own that knows the started one.
        const Ids ids = ProgramIds(file);
        EXPECT_NE(ids.own, started);
        EXPECT_EQ(ids.started, started);
        // What the program's ending does after its exit is waited for.
        if (std::string(c.mode) == "slow") {
            EXPECT_EQ(ReadFile(file + ".lingered"), "done");
        }
    }
}

TEST_F(StartedProcessTest, EndsOnceTheFirstThreadHasEndedWhileAnotherIsHeld) {
    const auto t0 = Clock::now();
    const pid_t started = Start("held", file, 5);
    const Ids ids = ProgramIds(file);
    ASSERT_GT(ids.own, 0);
    const auto status = WaitEnd(started, 5000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    ASSERT_TRUE(status.has_value()) << "the started process waits for the held thread";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 5);
    EXPECT_LT(ms, 5000);
    // The program is left to the system, and ends as soon as its thread can.
    EXPECT_TRUE(GoneWithin(ids.own, 3000));
}

TEST_F(StartedProcessTest, KillingTheStartedProcessEndsTheProgram) {
    const pid_t started = Start("wait", file);
    const Ids ids = ProgramIds(file);
    ASSERT_GT(ids.own, 0);
    ASSERT_FALSE(Gone(ids.own));
    ::kill(started, SIGKILL);
    const auto status = WaitEnd(started, 5000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    EXPECT_TRUE(GoneWithin(ids.own, 3000)) << "the program outlived the process it was started as";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--program") == 0) return RunProgram(argv[2], argv[3], std::atoi(argv[4]));
    g_self = "/proc/self/exe";
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) g_self.assign(path, static_cast<size_t>(n));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
