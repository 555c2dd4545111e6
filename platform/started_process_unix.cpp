#include "started_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// A mount point as the table writes it: space, tab, line end and backslash in octal.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                       [](char c) { return c >= '0' && c <= '7'; });
        if (octal) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool NetworkType(const std::string& type) {
    // FUSE clients (sshfs, smbnetfs, ...) but not a FUSE driver of a local disk.
    if (type == "fuse" || type.rfind("fuse.", 0) == 0) return true;
    for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "afs", "coda", "ncpfs"})
        if (type == network) return true;
    return false;
}

}  // namespace

bool OnANetworkFilesystem(const std::string& path, std::istream& mounts) {
    std::error_code error;
    const std::filesystem::path where = std::filesystem::absolute(path, error).lexically_normal();
    if (error) return false;
    // The mount that holds the path is the last-mounted one at its longest
    // leading folder: the table lists mounts in the order they were made.
    size_t longest = 0;
    bool network = false;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, field;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (!(fields >> type)) continue;
        const std::filesystem::path mount = std::filesystem::path(Unescaped(point)).lexically_normal();
        auto m = mount.begin();
        auto w = where.begin();
        for (; m != mount.end() && w != where.end() && (*m == *w || m->empty()); ++m, ++w) {
        }
        if (m != mount.end() && !m->empty()) continue;  // not a leading folder of the path
        const size_t length = mount.native().size();
        if (length >= longest) {
            longest = length;
            network = NetworkType(type);
        }
    }
    return network;
}

bool OnANetworkFilesystem(const std::string& path) {
    std::ifstream mounts("/proc/self/mountinfo");
    return mounts && OnANetworkFilesystem(path, mounts);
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
