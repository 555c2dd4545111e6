/*
 * Starts and finds programs on Linux with fork and exec. StartProgram and OpenWithDesktop both go
 * through SpawnDetached, which builds the argument and environment arrays in the parent, forks
 * twice so that the program is reparented, and learns from a close-on-exec pipe whether the exec
 * succeeded. RunAndWait forks once and waits for the exit status. FindProgram walks PATH, testing
 * each candidate with IsExecutableFile.
 */
#include "spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace corv {
namespace {

// The pointers point into texts, so texts must outlive the result and must not grow meanwhile; the
// trailing null ends the array as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The parent's environment with the extra entries put over it; built before
// fork because the child of a threaded process may only make plain calls.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name keeps its '=', so "HOME=/x" gives "HOME=" and a prefix test cannot take HOMEDIR
        // for HOME; an entry without '=' gives npos + 1, which is 0, an empty name that every
        // extra entry starts with.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool overridden = false;
        for (const auto& extra : extraEnv) overridden = overridden || extra.rfind(name, 0) == 0;
        if (!overridden) env.push_back(text);
    }
    return env;
}

// Forks twice so that the program is adopted by init and never waited for; a
// close-on-exec pipe tells whether the exec itself succeeded.
bool SpawnDetached(std::vector<std::string> argv, const std::vector<std::string>& extraEnv, bool searchPath) {
    auto envTexts = ChildEnvironment(extraEnv);
    auto args = Pointers(argv);
    auto envp = Pointers(envTexts);
    int report[2];
    // A successful exec closes the grandchild's write end, so the parent's read then sees end of
    // file rather than an error number.
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        // Descriptors we inherited (a test runner's pipes, say) stay behind.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != report[1]) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::setsid();
        // The first child ends at once and the grandchild, in its own session, carries on as the
        // program with no parent to wait for it.
        if (::fork() != 0) ::_exit(0);
        if (searchPath)
            ::execvpe(args[0], args.data(), envp.data());
        else
            ::execve(args[0], args.data(), envp.data());
        // Reached only when exec failed: errno goes through the pipe, so the parent reads bytes
        // and reports failure.
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Waits only for the first child, which ends right after its fork; the read below then blocks
    // until the grandchild execs or writes.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    // A read error (-1) or a written errno (positive) both give false.
    return n == 0;  // the pipe closed on a successful exec
}

}  // namespace

bool StartProgram(const std::string& path, const std::vector<std::string>& args, const StartOptions& options) {
    if (path.empty()) return false;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = options.extraEnv;
    if (options.minimized) env.push_back(std::string(kStartMinimizedVariable) + "=1");
    // The PATH search is asked for only for a name without '/', the same rule a shell uses.
    return SpawnDetached(std::move(argv), env, path.find('/') == std::string::npos);
}

// Unlike StartProgram, the child keeps this process's environment and descriptors, and execv does
// not search PATH; a failed exec exits 127, which reads the same as a program that returned 127.
int RunAndWait(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<char*> pointers = Pointers(argv);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::execv(path.c_str(), pointers.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OpenWithDesktop(const std::string& target) { SpawnDetached({"xdg-open", target}, {}, true); }

std::string HelpViewerProgram(const std::string& exeDir) { return exeDir + "/corvhelp"; }

void StartHelpViewer(const std::string& viewer, const std::string& parameter) { StartProgram(viewer, {parameter}); }

bool TakeEnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    const bool set = value && std::string(value) == "1";
    ::unsetenv(name);
    return set;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgram(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? std::optional(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    // Used only when PATH is unset altogether.
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0;;) {
        const size_t colon = folders.find(':', start);
        const std::string folder =
            folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry stands for the current folder: PATH "/bin:" tries "/bin/name", then
        // "./name".
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string::npos) return std::nullopt;
        start = colon + 1;
    }
}

}  // namespace corv
