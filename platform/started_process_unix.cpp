#include "started_process.h"
#include "mount_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace corv {

namespace {

pid_t g_started = 0;  // the started process, when this is its program
int g_ending = -1;    // written once at the program's end

[[noreturn]] void EndAs(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);  // the program's own dump is the one that tells
        ::signal(signal, SIG_DFL);
        ::kill(::getpid(), signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The state of the program's first thread, and its exit status once it has
// ended (in waitpid's form); false when the system does not tell.
bool FirstThread(pid_t program, char& state, int& status) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(program));
    FILE* file = std::fopen(path, "re");
    if (!file) return false;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    // The name in parentheses may hold anything; the fields follow its last ')'.
    const char* p = std::strrchr(text, ')');
    if (!p) return false;
    state = p[2];
    // The exit code is the 52nd field; the state is the 3rd.
    int field = 3;
    for (const char* c = p + 2; *c; ++c) {
        if (*c != ' ') continue;
        if (++field == 52) {
            status = std::atoi(c + 1);
            return true;
        }
    }
    return false;
}

// The started process: waits for the program and ends as it does.
[[noreturn]] void WaitForProgram(pid_t program, int ending) {
    char told = 0;
    ssize_t n;
    do n = ::read(ending, &told, 1);
    while (n < 0 && errno == EINTR);
    int status = 0;
    if (n != 1) {  // the program ended without its exit (a signal, _exit)
        while (::waitpid(program, &status, 0) < 0)
            if (errno != EINTR) ::_exit(1);
        EndAs(status);
    }
    // Its first thread finishes the ending (what runs at exit); then only the
    // threads the system holds can keep the program, and they are not waited for.
    for (;;) {
        const pid_t done = ::waitpid(program, &status, WNOHANG);
        if (done == program) EndAs(status);
        if (done < 0 && errno != EINTR) ::_exit(1);
        char state = 0;
        int firstStatus = 0;
        if (FirstThread(program, state, firstStatus) && (state == 'Z' || state == 'X')) EndAs(firstStatus);
        ::usleep(5000);
    }
}

}  // namespace

bool OnANetworkFilesystem(const std::string& path) {
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(path, error);
    std::ifstream mounts("/proc/self/mountinfo");
    return !error && mounts && MountedOverTheNetwork(where.string(), mounts);
}

void RunUnderStartedProcess() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;  // the program runs as the started process
    const pid_t started = ::getpid();
    const pid_t program = ::fork();
    if (program < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return;
    }
    if (program > 0) {
        ::close(pipe[1]);
        WaitForProgram(program, pipe[0]);
    }
    ::close(pipe[0]);
    // Whatever ends the started process ends the program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != started) ::_exit(1);  // it was gone before the line above
    g_started = started;
    g_ending = pipe[1];
    std::atexit(ProgramIsEnding);
}

long StartedProcessId() { return g_started ? g_started : ::getpid(); }

void ProgramIsEnding() {
    if (g_ending < 0) return;
    const char told = 1;
    while (::write(g_ending, &told, 1) < 0 && errno == EINTR) {
    }
    ::close(g_ending);
    g_ending = -1;
}

}  // namespace corv
