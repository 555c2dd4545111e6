#include "file_io.h"
#include "path_text.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cwctype>
#include <sstream>
#include <thread>
#include <utility>

#include "file_io_system.h"
#include "win_text.h"

#include <winioctl.h>  // after windows.h

// Handles are kept as C runtime descriptors (_open_osfhandle), so that the
// header stays the same on every system; _get_osfhandle gives the handle back.
namespace corv {

namespace {

using win::Wide;

constexpr DWORD kHiddenFile = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int DescriptorOf(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

int64_t Nanoseconds(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 100;
}

FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return {};
    FileIdentity id;
    id.exists = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && ::GetFileType(handle) == FILE_TYPE_DISK;
    if (!id.exists) return id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.modifiedNs = Nanoseconds(info.ftLastWriteTime);
    return id;
}

// The new file's time is set by hand: Windows may stamp a written file again
// when its handle closes, which would make our own write look like another's.
bool StampAndFlushHandle(HANDLE handle, FileIdentity& written) {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    if (!::SetFileTime(handle, nullptr, nullptr, &now) || !::FlushFileBuffers(handle)) return false;
    written = IdentityOfHandle(handle);
    return written.exists;
}

using sys::Replace;

// No entry under the name, in a folder that is there.
bool NameIsFree(const std::wstring& wideTarget) {
    return ::GetFileAttributesW(wideTarget.c_str()) == INVALID_FILE_ATTRIBUTES &&
           ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool Gone(const std::wstring& wide) {
    if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Puts the new register under its name by copying the temporary there, for a
// client that took the old file away and then refused the rename (Wine on an
// SMB client whose rename over a file removes the target first, and which
// renames no file that is open: Wine always holds the one it renames). The
// name was created here, so a copy that fails is removed again; the temporary
// then holds the only copy and is kept.
Replace CopyUnderTheName(const std::string& tempPath, const std::wstring& wideTarget, FileIdentity& written,
                         bool& keepTemporary) {
    const HANDLE from = ::CreateFileW(Wide(tempPath).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (from == INVALID_HANDLE_VALUE) {
        keepTemporary = true;
        return Replace::Failed;
    }
    const HANDLE to = ::CreateFileW(wideTarget.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(from);
        // Another program put a file there: the next try compares it first.
        if (error == ERROR_FILE_EXISTS) return Replace::Busy;
        keepTemporary = true;
        return Replace::Failed;
    }
    std::vector<char> buffer(1 << 20);
    bool copied = true;
    for (;;) {
        DWORD got = 0, put = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) copied = false;
        if (!copied || got == 0) break;
        if (!::WriteFile(to, buffer.data(), got, &put, nullptr) || put != got) {
            copied = false;
            break;
        }
    }
    copied = copied && StampAndFlushHandle(to, written);
    ::CloseHandle(from);
    ::CloseHandle(to);
    if (!copied) {
        ::DeleteFileW(wideTarget.c_str());
        keepTemporary = true;
        return Replace::Failed;
    }
    RemoveUntilGone(tempPath);
    return Replace::Done;
}

// Renames the temporary over target, once. The handle's own rename with the
// POSIX rule replaces a target that others hold open with delete sharing;
// where the system lacks it (or refuses), the temporary is closed (fd becomes
// -1) and the classic move is tried, then ReplaceFile.
Replace ReplaceThrough(int& fd, const std::string& tempPath, const std::string& target, bool& replaceFileTried,
                       bool& keepTemporary, FileIdentity& written) {
    static std::atomic<bool> exMissing{false};
    const std::wstring wideTarget = Wide(target);
    if (!exMissing && fd >= 0) {
        const HANDLE file = HandleOf(fd);
        const size_t bytes = sizeof(FILE_RENAME_INFO) + wideTarget.size() * sizeof(wchar_t);
        std::vector<char> block(bytes, 0);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
        constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;              // FILE_RENAME_FLAG_*
        constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
        // The first member is a flag word in the Ex form and a BOOLEAN in the plain one.
        *reinterpret_cast<DWORD*>(info) = kReplaceIfExists | kPosixSemantics;
        info->FileNameLength = static_cast<DWORD>(wideTarget.size() * sizeof(wchar_t));
        std::memcpy(info->FileName, wideTarget.c_str(), info->FileNameLength);
        if (::SetFileInformationByHandle(file, kRenameInfoEx, info, static_cast<DWORD>(bytes))) return Replace::Done;
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
            exMissing = true;  // a system or file system without it
    }
    // The move and ReplaceFile open the temporary themselves: our handle, which
    // shares no writing, would stand in their way.
    if (fd >= 0) ::_close(std::exchange(fd, -1));
    if (::MoveFileExW(Wide(tempPath).c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Replace::Done;
    DWORD error = ::GetLastError();
    if (NameIsFree(wideTarget)) return CopyUnderTheName(tempPath, wideTarget, written, keepTemporary);
    // A reader that shares everything (another desk's viewer, a backup) keeps
    // the classic move out, but not ReplaceFile, which swaps the contents under
    // the name and keeps the target's attributes. Tried once per write: a
    // holder that shares no deleting keeps both out and is waited for, and a
    // ReplaceFile that fails may leave a copy of its own ("rf*.tmp"), removed here.
    const DWORD targetAttributes = ::GetFileAttributesW(wideTarget.c_str());
    const bool targetIsFile =
        targetAttributes != INVALID_FILE_ATTRIBUTES && !(targetAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!replaceFileTried && targetIsFile && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)) {
        replaceFileTried = true;
        std::string folder, name;
        sys::SplitPath(target, folder, name);
        const std::vector<std::string> before = sys::NamesIn(folder, "rf");
        // With a backup name ReplaceFile never leaves the register's name empty:
        // when it cannot finish, both files keep their names, or the old one is
        // under the backup's (put back here). Without one, a replace whose last
        // step fails leaves no file under the name (seen under Wine on an SMB
        // client, where no open file can be renamed).
        const std::string backupPath = tempPath + ".old";
        const std::wstring wideBackup = Wide(backupPath);
        if (::ReplaceFileW(wideTarget.c_str(), Wide(tempPath).c_str(), wideBackup.c_str(),
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            ::DeleteFileW(wideBackup.c_str());
            return Replace::Done;
        }
        error = ::GetLastError();
        if (NameIsFree(wideTarget)) {
            // The old register goes back under its name; failing that the new
            // one is copied there. Whatever holds the only copy is never removed.
            if (::MoveFileExW(wideBackup.c_str(), wideTarget.c_str(), MOVEFILE_WRITE_THROUGH)) return Replace::Busy;
            const Replace put = CopyUnderTheName(tempPath, wideTarget, written, keepTemporary);
            if (put == Replace::Done) ::DeleteFileW(wideBackup.c_str());
            return put;
        }
        ::DeleteFileW(wideBackup.c_str());  // a copy that the register under its name makes needless
        for (const std::string& left : sys::NamesIn(folder, "rf"))
            if (left.size() > 4 && left.compare(left.size() - 4, 4, ".tmp") == 0 &&
                std::find(before.begin(), before.end(), left) == before.end())
                ::DeleteFileW(Wide(folder + left).c_str());
    }
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
                   error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT
               ? Replace::Busy
               : Replace::Failed;
}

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

}  // namespace

namespace sys {

MountKind MountKindOf(const std::string& path) {
    std::wstring wide = win::Wide(path);
    wchar_t full[32768];
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 32768, full, nullptr);  // text only: the disk is not asked
    if (n > 0 && n < 32768) wide.assign(full, n);
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0) return MountKind::Network;
    if (wide.rfind(L"\\\\?\\", 0) == 0) wide.erase(0, 4);
    if (wide.size() >= 2 && win::IsSeparator(static_cast<char>(wide[0])) && win::IsSeparator(static_cast<char>(wide[1])))
        return wide.rfind(L"\\\\.\\", 0) != 0 ? MountKind::Network : MountKind::Local;  // \\server\share\...
    if (wide.size() < 2 || wide[1] != L':') return MountKind::Local;
    if (OnARedirectorDrive(wide[0])) return MountKind::Network;
    // Under Wine: the drive's Linux folder and the rest of the path, judged by
    // the Linux system's table of mounts.
    const std::string folder = WineDriveFolder(wide[0]);
    std::string table;
    if (folder.empty() || folder[0] != '/' || !ReadWineMounts(table)) return MountKind::Local;
    std::string rest = win::Utf8(std::wstring_view(wide).substr(2));
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::istringstream mounts(table);
    return KindOfMount(folder + "/" + rest, mounts);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = LastSeparator(path);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Create CreateExclusive(const std::string& path, std::string_view content) {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, kHiddenFile, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A file on its way out (deleted while open elsewhere) answers "access denied".
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
            (error == ERROR_ACCESS_DENIED && Exists(path)))
            return Create::Exists;
        return Create::Failed;
    }
    DWORD put = 0;
    const bool written =
        content.empty() || (::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &put, nullptr) &&
                            put == content.size());
    if (!::CloseHandle(handle) || !written) {
        ::DeleteFileW(Wide(path).c_str());
        return Create::Failed;
    }
    return Create::Made;
}

bool CreateFolder(const std::string& path) { return ::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0; }

// Wine tells a removal as done once it asked for it, though the share's
// client may refuse it at the close: gone means no longer there.
bool RemoveFolder(const std::string& path) {
    const std::wstring wide = Wide(path);
    return ::RemoveDirectoryW(wide.c_str()) != 0 && Gone(wide);
}

bool RenameFolder(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0) != 0;
}

bool ReadSmallFile(const std::string& path, std::string& content, size_t limit) {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    content.assign(limit, '\0');
    DWORD got = 0;
    const bool read = ::ReadFile(handle, content.data(), static_cast<DWORD>(limit), &got, nullptr);
    ::CloseHandle(handle);
    content.resize(read ? got : 0);
    return read;
}

bool RemoveFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    return ::DeleteFileW(wide.c_str()) != 0 && Gone(wide);
}

bool RenameOver(const std::string& from, const std::string& to) {
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::optional<int64_t> ModifiedSeconds(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    constexpr int64_t kFrom1601To1970 = 11644473600LL;
    const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;  // 100 ns since 1601
    return static_cast<int64_t>(ticks / 10000000) - kFrom1601To1970;
}

std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW(Wide(folder + prefix + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        const std::string candidate = win::Utf8(entry.cFileName);
        // Windows names compare without case: so does the prefix.
        if (candidate.size() >= prefix.size() &&
            ::CompareStringOrdinal(Wide(candidate.substr(0, prefix.size())).c_str(), -1, Wide(prefix).c_str(), -1,
                                   TRUE) == CSTR_EQUAL)
            found.push_back(prefix + candidate.substr(prefix.size()));
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return found;
}

bool Exists(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t ProcessId() { return static_cast<int64_t>(::GetCurrentProcessId()); }

bool ProcessRunning(int64_t pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

std::string ProcessStart(int64_t pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return {};
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool known = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    ::CloseHandle(process);
    if (!known) return {};
    return std::to_string((static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

const char* SystemName() { return "windows"; }

bool OverwriteSmallFile(const std::string& path, std::string_view content) {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const bool written =
        ::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &put, nullptr) && put == content.size();
    return ::CloseHandle(handle) && written;
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &size) ? win::Utf8(std::wstring_view(name, size)) : std::string();
}

std::string UserName() {
    wchar_t name[257] = {};
    DWORD size = 257;
    return ::GetUserNameW(name, &size) && size > 0 ? win::Utf8(std::wstring_view(name, size - 1)) : std::string("?");
}

// What the system's client of a share answers while its connection is down.
bool LostServer() {
    const DWORD error = ::GetLastError();
    return error == ERROR_NETNAME_DELETED || error == ERROR_UNEXP_NET_ERR || error == ERROR_BAD_NET_RESP ||
           error == ERROR_SEM_TIMEOUT;
}

bool CloseDescriptor(int fd) { return ::_close(fd) == 0; }

void PauseMs(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

}  // namespace sys

FolderState StateOfFolder(const std::string& path) {
    std::string folder, name;
    sys::SplitPath(path, folder, name);
    const DWORD attributes = ::GetFileAttributesW(Wide(folder.empty() ? "." : folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderState::There : FolderState::Missing;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
               ? FolderState::Missing
               : FolderState::Unreachable;  // a server or share that cannot be reached
}

// Windows' client asks the server for the size and time at each opening of a
// handle, which is how the register is read and compared.
void RefreshCachedAttributes(const std::string&) {}

FileIdentity IdentityOf(const std::string& path) {
    if (path.empty()) return {};
    // Attributes only: this open stands in nobody's way.
    HANDLE handle = INVALID_HANDLE_VALUE;
    AskAgainWhileServerLost([&] {
        handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    });
    if (handle == INVALID_HANDLE_VALUE) return {};
    const FileIdentity id = IdentityOfHandle(handle);
    ::CloseHandle(handle);
    return id;
}

std::string ResolveWriteTarget(const std::string& path) {
    // Replacing a symbolic link would cut it off from its file: write the file it names.
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return path;
    std::wstring final(32768, L'\0');
    const DWORD n =
        ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    ::CloseHandle(handle);
    if (n == 0 || n >= final.size()) return path;
    final.resize(n);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
        final = L"\\\\" + final.substr(8);
    else if (final.rfind(L"\\\\?\\", 0) == 0)
        final = final.substr(4);
    return win::Utf8(final);
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    AskAgainWhileServerLost([&] {
        attributes = ::GetFileAttributesW(Wide(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES;
    });
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateFolderIgnoringErrors(const std::string& path) {
    if (!path.empty()) ::CreateDirectoryW(Wide(path).c_str(), nullptr);
}

bool InputFile::Open(const std::string& path) {
    // Shared for reading, writing and deleting: another writer may replace the
    // file while it is read. Only a file on a disk is read.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    if (!IdentityOfHandle(handle).exists) {
        ::CloseHandle(handle);
        return false;
    }
    m_fd = DescriptorOf(handle, _O_RDONLY);
    return m_fd >= 0;
}

uint64_t InputFile::Size() const {
    LARGE_INTEGER size{};
    if (m_fd < 0 || !::GetFileSizeEx(HandleOf(m_fd), &size)) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

FileIdentity InputFile::Identity() const { return m_fd < 0 ? FileIdentity() : IdentityOfHandle(HandleOf(m_fd)); }

bool InputFile::ReadAt(char* destination, uint64_t size, uint64_t offset) {
    const HANDLE handle = HandleOf(m_fd);
    uint64_t done = 0;
    while (done < size) {
        // The offset goes with each read: parts are read from several threads.
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD want = static_cast<DWORD>(std::min<uint64_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, destination + done, want, &got, &at) || got == 0) return false;
        done += got;
    }
    return true;
}

bool AtomicFileWriter::OpenTemporary(const std::string& folder, const std::string& name) {
    // A read-only file is not replaced: the write fails at once.
    DWORD attributes = ::GetFileAttributesW(Wide(m_path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    // The register's other attributes (hidden, archive, ...) go to the new file.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        attributes = FILE_ATTRIBUTE_NORMAL;
    attributes &=
        FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;

    // A named temporary: Windows renames only what has a name. A crash before
    // the rename leaves it, and a later load sweeps it away.
    m_tempPath = CreateTemporary(folder, name, [&](const std::string& candidate) {
        const HANDLE handle =
            ::CreateFileW(Wide(candidate).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return ::GetLastError() == ERROR_FILE_EXISTS ? sys::Create::Exists : sys::Create::Failed;
        m_fd = DescriptorOf(handle, _O_RDWR);
        if (m_fd >= 0) return sys::Create::Made;
        ::DeleteFileW(Wide(candidate).c_str());
        return sys::Create::Failed;
    });
    if (m_fd < 0) m_interrupted = sys::LostServer();
    return m_fd >= 0;
}

bool AtomicFileWriter::Flush() {
    const HANDLE handle = HandleOf(m_fd);
    size_t done = 0;
    while (done < m_used) {
        DWORD put = 0;
        if (!::WriteFile(handle, m_buffer.data() + done, static_cast<DWORD>(m_used - done), &put, nullptr) ||
            put == 0) {
            m_interrupted = sys::LostServer();
            m_failed = true;
            return false;
        }
        done += put;
    }
    m_used = 0;
    return true;
}

static bool StampAndFlush(int fd, FileIdentity& written) { return StampAndFlushHandle(HandleOf(fd), written); }

bool AtomicFileWriter::Commit(const std::function<bool()>& beforeReplace) {
    // Each step is told as it starts and ends; what a failed call left is
    // read within its step, before the telling.
    if (m_fd < 0 || m_failed || !During(WriteStep::Piece, [this] { return Flush(); }) ||
        !During(WriteStep::Sync, [this] {
            if (StampAndFlush(m_fd, m_written)) return true;
            m_interrupted = sys::LostServer();
            return false;
        })) {
        Abort();
        return false;
    }
    // A program that holds the register open (a virus scanner, an indexer, an
    // appender) keeps the replace waiting; it may write meanwhile.
    bool replaceFileTried = false;
    if (!ReplaceWithRetries(beforeReplace, [&] {
            return During(WriteStep::Rename, [&] {
                return ReplaceThrough(m_fd, m_tempPath, m_path, replaceFileTried, m_keepTemporary, m_written);
            });
        }))
        return false;
    if (m_fd >= 0) During(WriteStep::Close, [this] { return ::_close(std::exchange(m_fd, -1)) == 0; });
    m_tempPath.clear();
    return true;
}

bool AtomicFileWriter::AppendBeforeReplace(std::string_view bytes) {
    if (m_fd < 0) return false;
    if (!Write(bytes) || !Flush()) return false;
    return StampAndFlush(m_fd, m_written);
}

}  // namespace corv
