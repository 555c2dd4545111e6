#pragma once

// What the tests need of the system beside the program's own platform layer:
// the environment, a file nobody can read, a copy of the test program that can
// be killed. One form for every system, so the cases themselves are shared.
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <stdlib.h>

#include "platform/win_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/process.h"

namespace corv::test {

inline void SetEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void UnsetEnv(const std::string& name) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), "");
#else
    ::unsetenv(name.c_str());
#endif
}

// Moves a file's modification time by seconds, as time passing would.
inline void ShiftModifiedTime(const std::string& path, int seconds) {
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(seconds));
}

// A file that exists but that this program cannot read while the object
// lives: a FIFO where there are FIFOs, else a file another handle holds
// without sharing (as a program that locks its file does on Windows).
class UnreadableFile {
public:
    explicit UnreadableFile(const std::string& path) {
#ifdef _WIN32
        m_handle = ::CreateFileW(win::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        m_made = m_handle != INVALID_HANDLE_VALUE;
#else
        m_made = ::mkfifo(path.c_str(), 0600) == 0;
#endif
    }
    ~UnreadableFile() {
#ifdef _WIN32
        if (m_made) ::CloseHandle(m_handle);
#endif
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;
    bool Made() const { return m_made; }

private:
    bool m_made = false;
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#endif
};

// This test program started again with args; killed without a chance to
// clean up (SIGKILL, TerminateProcess) or waited for.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& args) {
        const std::string self = ExecutablePath();
#ifdef _WIN32
        std::string line = "\"" + self + "\"";
        for (const auto& arg : args) line += " \"" + arg + "\"";  // the tests' arguments hold no quotes
        std::wstring wideLine = win::Wide(line);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(win::Wide(self).c_str(), wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process)) {
            ::CloseHandle(process.hThread);
            m_process = process.hProcess;
        }
#else
        std::vector<std::string> texts{self};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execv(self.c_str(), argv.data());
            ::_exit(127);
        }
#endif
    }
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const {
#ifdef _WIN32
        return m_process != nullptr;
#else
        return m_pid > 0;
#endif
    }
    void Kill() {
#ifdef _WIN32
        if (!m_process) return;
        ::TerminateProcess(m_process, 9);
        ::WaitForSingleObject(m_process, INFINITE);
        ::CloseHandle(m_process);
        m_process = nullptr;
#else
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
#endif
    }

private:
#ifdef _WIN32
    HANDLE m_process = nullptr;
#else
    pid_t m_pid = -1;
#endif
};

}  // namespace corv::test
