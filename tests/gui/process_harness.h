#pragma once

// Helpers for tests that run real programs beside the test: a private runtime
// folder for their sockets and locks, starting, waiting for and stopping them.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corv::test {

// The folder where the build put its programs.
std::string BuildBin(const std::string& name);

// Points XDG_RUNTIME_DIR at a fresh short folder for the test's lifetime; at
// the end every process that still serves a socket in it is stopped.
class PrivateRuntime {
public:
    PrivateRuntime();
    ~PrivateRuntime();
    PrivateRuntime(const PrivateRuntime&) = delete;
    PrivateRuntime& operator=(const PrivateRuntime&) = delete;

    // The conversation folder inside it.
    std::string ChannelFolder() const { return m_root + "/corvman-dde"; }
    // Processes serving sockets of a service (any service when empty).
    std::vector<pid_t> Servers(const std::string& service = {}) const;

private:
    std::string m_root;
    std::optional<std::string> m_oldValue;
};

// Copies an executable (the copy's path is what the program sees as its own).
void CopyProgram(const std::string& from, const std::string& to);

// Starts a program as a child of the test; extraEnv entries are "NAME=value".
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
// The exit status of a child, or nothing if it still runs after ms.
std::optional<int> WaitExit(pid_t child, int ms);
// What a shell command prints on its standard output, whole.
std::string CommandOutput(const std::string& command);

}  // namespace corv::test
