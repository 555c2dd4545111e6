#include "instance_lock.h"

#include <vector>

#include "instance_lock_system.h"
#include "win_text.h"

// A named mutex in this session's namespace: the system drops the name with
// the last process that opened it.
namespace corv {

namespace sys {

// The long form (not an 8.3 short name) in capitals, so that C:\Corv\corvman.exe
// and c:\corv\CORVMAN.EXE are one program; each UTF-16 unit low byte first.
std::string ComparablePath(const std::string& executablePath) {
    std::wstring path = win::Wide(executablePath);
    std::wstring longPath(32768, L'\0');
    const DWORD n = ::GetLongPathNameW(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    if (n > 0 && n < longPath.size()) path.assign(longPath.c_str(), n);
    if (!path.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()),
                        path.data(), static_cast<int>(path.size()), nullptr, nullptr, 0);
    std::string bytes;
    for (wchar_t w : path) {
        bytes.push_back(static_cast<char>(w & 0xff));
        bytes.push_back(static_cast<char>((w >> 8) & 0xff));
    }
    return bytes;
}

const char* const kLockNameEnding = "";

}  // namespace sys

namespace {
// The locks this process holds (never destroyed: a thread may outlive exit()).
std::vector<HANDLE>& Held() {
    static auto& held = *new std::vector<HANDLE>;
    return held;
}
}  // namespace

void LetGoOfInstanceLocks() {
    for (const HANDLE mutex : Held()) ::CloseHandle(mutex);
    Held().clear();
}

bool AnotherProcessHoldsLock(const std::string& lockName) {
    // Owned by nobody; only its existence counts. The handle stays open until
    // the process ends.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win::Wide("Local\\" + lockName).c_str());
    const DWORD error = ::GetLastError();
    if (!mutex) return false;  // any failure counts as a first instance
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return true;
    }
    Held().push_back(mutex);
    return false;
}

}  // namespace corv
