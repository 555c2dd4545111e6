#include "started_process.h"
#include "mount_table.h"
#include "win_text.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <sstream>

namespace corv {

namespace {

// Set in the environment of the program by the started process: the handles
// it inherits (the pipe its ending is told through, the started process) and
// the started process's id.
constexpr const wchar_t* kStartedBy = L"CORV_STARTED_PROCESS";

HANDLE g_ending = nullptr;
DWORD g_started = 0;

// Wine's mount manager tells the folder of the Linux system that a drive
// letter shows, without asking that folder (its structure is Wine's own).
struct WineUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
constexpr DWORD kQueryUnixDrive = CTL_CODE(0x6d, 33, METHOD_BUFFERED, FILE_READ_ACCESS);

std::string WineDriveFolder(wchar_t letter) {
    const HANDLE manager = ::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return {};
    WineUnixDrive asked{};
    asked.size = sizeof asked;
    asked.letter = static_cast<WCHAR>(std::towlower(letter));
    alignas(8) char answer[4096] = {};
    DWORD got = 0;
    const BOOL told = ::DeviceIoControl(manager, kQueryUnixDrive, &asked, sizeof asked, answer, sizeof answer - 1, &got,
                                        nullptr);
    ::CloseHandle(manager);
    const auto* drive = reinterpret_cast<const WineUnixDrive*>(answer);
    if (!told || got < sizeof(WineUnixDrive) || drive->mountPointOffset == 0 || drive->mountPointOffset >= got) return {};
    return answer + drive->mountPointOffset;
}

// The Linux system's table of mounts, read through Wine.
bool ReadWineMounts(std::string& table) {
    using DosName = WCHAR* (*)(const char*);
    const auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName) return false;
    WCHAR* name = dosName("/proc/self/mountinfo");
    if (!name) return false;
    const HANDLE file = ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, name);
    if (file == INVALID_HANDLE_VALUE) return false;
    char block[65536];
    DWORD got = 0;
    while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) table.append(block, got);
    ::CloseHandle(file);
    return !table.empty();
}

bool OnARedirectorDrive(wchar_t letter) {
    const wchar_t drive[] = {letter, L':', L'\0'};
    wchar_t target[1024] = {};
    if (::QueryDosDeviceW(drive, target, 1024) == 0) return false;
    // Mapped network drives: \Device\LanmanRedirector\..., \Device\Mup\...,
    // \Device\WebDavRedirector\... and the like.
    const std::wstring device(target);
    return device.find(L"Redirector") != std::wstring::npos || device.rfind(L"\\Device\\Mup", 0) == 0;
}

// The program's side: it ends with the started process, as a child of a
// killed started process does on Linux (a thread held in a request goes when
// its request does).
DWORD WINAPI EndWithTheStartedProcess(void* started) {
    ::WaitForSingleObject(started, INFINITE);
    ::TerminateProcess(::GetCurrentProcess(), 1);
    return 0;
}

bool TakeLinkToStartedProcess() {
    wchar_t value[96] = {};
    const DWORD n = ::GetEnvironmentVariableW(kStartedBy, value, 96);
    if (n == 0 || n >= 96) return false;
    ::SetEnvironmentVariableW(kStartedBy, nullptr);  // the program's own children are not its program
    unsigned long long ending = 0, started = 0;
    unsigned long id = 0;
    if (std::swscanf(value, L"%llu %llu %lu", &ending, &started, &id) != 3) return true;
    const auto endingPipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(ending));
    const auto startedProcess = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(started));
    // Not handed on to the programs this one starts: the pipe breaks with this process.
    ::SetHandleInformation(endingPipe, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(startedProcess, HANDLE_FLAG_INHERIT, 0);
    g_ending = endingPipe;
    g_started = id;
    const HANDLE watch = ::CreateThread(nullptr, 0, EndWithTheStartedProcess, startedProcess, 0, nullptr);
    if (watch) ::CloseHandle(watch);
    std::atexit(ProgramIsEnding);
    return true;
}

}  // namespace

bool OnANetworkFilesystem(const std::string& path) {
    std::wstring wide = win::Wide(path);
    wchar_t full[32768];
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 32768, full, nullptr);  // text only: the disk is not asked
    if (n > 0 && n < 32768) wide.assign(full, n);
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0) return true;
    if (wide.rfind(L"\\\\?\\", 0) == 0) wide.erase(0, 4);
    if (wide.size() >= 2 && win::IsSeparator(static_cast<char>(wide[0])) && win::IsSeparator(static_cast<char>(wide[1])))
        return wide.rfind(L"\\\\.\\", 0) != 0;  // \\server\share\...
    if (wide.size() < 2 || wide[1] != L':') return false;
    if (OnARedirectorDrive(wide[0])) return true;
    // Under Wine: the drive's Linux folder and the rest of the path, judged by
    // the Linux system's table of mounts.
    const std::string folder = WineDriveFolder(wide[0]);
    std::string table;
    if (folder.empty() || folder[0] != '/' || !ReadWineMounts(table)) return false;
    std::string rest = win::Utf8(std::wstring_view(wide).substr(2));
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::istringstream mounts(table);
    return MountedOverTheNetwork(folder + "/" + rest, mounts);
}

void RunUnderStartedProcess() {
    if (TakeLinkToStartedProcess()) return;  // this is the program
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE told = nullptr, ending = nullptr, self = nullptr;
    if (!::CreatePipe(&told, &ending, &inherited, 0)) return;  // the program runs as the started process
    ::SetHandleInformation(told, HANDLE_FLAG_INHERIT, 0);
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
    wchar_t value[96];
    std::swprintf(value, 96, L"%llu %llu %lu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(ending)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)), ::GetCurrentProcessId());
    ::SetEnvironmentVariableW(kStartedBy, value);
    wchar_t executable[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, executable, 32768);
    std::wstring line = ::GetCommandLineW();
    STARTUPINFOW start{};
    ::GetStartupInfoW(&start);  // shown as this one was asked to be (minimised from a shortcut, ...)
    start.cb = sizeof start;
    start.lpReserved = nullptr;
    start.lpReserved2 = nullptr;
    start.cbReserved2 = 0;
    PROCESS_INFORMATION program{};
    const bool made = length > 0 && length < 32768 &&
                      ::CreateProcessW(executable, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                                       &program);
    ::SetEnvironmentVariableW(kStartedBy, nullptr);
    ::CloseHandle(ending);
    if (self) ::CloseHandle(self);
    if (!made) {
        ::CloseHandle(told);
        return;
    }
    ::AllowSetForegroundWindow(program.dwProcessId);  // its window comes to the front as this one's would
    char byte = 0;
    DWORD got = 0;
    DWORD code = 0;
    if (::ReadFile(told, &byte, 1, &got, nullptr) && got == 1) {
        // Its first thread finishes the ending (what runs at exit); then only
        // the threads the system holds can keep the program, and they are not
        // waited for. That thread ends with the program's exit code.
        ::WaitForSingleObject(program.hThread, INFINITE);
        if (::WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0) ::GetExitCodeProcess(program.hProcess, &code);
        else ::GetExitCodeThread(program.hThread, &code);
    } else {  // it ended without its exit (killed, or it failed)
        ::WaitForSingleObject(program.hProcess, INFINITE);
        ::GetExitCodeProcess(program.hProcess, &code);
    }
    ::ExitProcess(code);
}

long StartedProcessId() { return static_cast<long>(g_started ? g_started : ::GetCurrentProcessId()); }

void ProgramIsEnding() {
    const HANDLE ending = g_ending;
    if (!ending) return;
    g_ending = nullptr;
    const char told = 1;
    DWORD written = 0;
    ::WriteFile(ending, &told, 1, &written, nullptr);
    ::CloseHandle(ending);
}

void MarkWindowsWithStartedProcess() {}

}  // namespace corv
