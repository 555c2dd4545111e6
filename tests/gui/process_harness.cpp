/*
 * Gives tests real child processes to work with. PrivateRuntime points XDG_RUNTIME_DIR at a fresh
 * temporary folder, finds the live processes whose sockets sit in its channel folder, and on
 * destruction signals them, restores the variable and deletes the folder. Spawn, WaitExit and
 * CommandOutput start a program with an extended environment, poll for its exit status and capture
 * a shell command's output.
 */
#include "process_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "gui_harness.h"

// The test's own environment, which Spawn passes on to each child.
extern char** environ;

namespace corv::test {

std::string BuildBin(const std::string& name) { return std::string(CORV_BIN_DIR) + "/" + name; }

PrivateRuntime::PrivateRuntime() {
    // Socket paths are short; a long test name must not push them past the limit.
    char pattern[] = "/tmp/crt-XXXXXX";
    // mkdtemp fills in the XXXXXX of the writable buffer in place.
    m_root = ::mkdtemp(pattern);
    // Kept so the destructor can restore the old value, or unset the variable if there was none.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_oldValue = old;
    ::setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
}

PrivateRuntime::~PrivateRuntime() {
    for (pid_t pid : Servers()) ::kill(pid, SIGTERM);
    // Gives the signalled servers a moment to exit before their folder is removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (m_oldValue)
        ::setenv("XDG_RUNTIME_DIR", m_oldValue->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    std::filesystem::remove_all(m_root, ec);
}

std::vector<pid_t> PrivateRuntime::Servers(const std::string& service) const {
    std::vector<pid_t> pids;
    std::error_code ec;
    // With the error_code form, a missing channel folder yields no pids instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(ChannelFolder(), ec)) {
        if (!entry.is_socket()) continue;
        const std::string name = entry.path().filename().string();
        // Socket names are "service.pid": "list.1234" gives service "list" and pid 1234.
        const auto dot = name.rfind('.');
        if (dot == std::string::npos || (!service.empty() && name.substr(0, dot) != service)) continue;
        const pid_t pid = std::atoi(name.c_str() + dot + 1);
        // The test's own main window serves a socket too.
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) == 0) pids.push_back(pid);
    }
    return pids;
}

void CopyProgram(const std::string& from, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms::owner_all);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    // The extra entries come ahead of the inherited ones.
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

std::optional<int> WaitExit(pid_t child, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace corv::test
