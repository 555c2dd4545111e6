#include "instance_lock.h"

#include <cstdint>
#include <cstdio>

#include "win_text.h"

namespace corv {

namespace {

// The path as Windows compares it: the long form (not an 8.3 short name) in
// capitals, so that C:\Corv\corvman.exe and c:\corv\CORVMAN.EXE are one program.
std::wstring FoldedPath(const std::string& executablePath) {
    std::wstring path = win::Wide(executablePath);
    std::wstring longPath(32768, L'\0');
    const DWORD n = ::GetLongPathNameW(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    if (n > 0 && n < longPath.size()) path.assign(longPath.c_str(), n);
    if (!path.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), static_cast<int>(path.size()), path.data(),
                        static_cast<int>(path.size()), nullptr, nullptr, 0);
    return path;
}

}  // namespace

std::string InstanceLockName(const std::string& executablePath) {
    // A mutex name may not hold "\": two differently seeded 64-bit FNV-1a
    // hashes of the folded path stand for it; 128 bits put a clash out of reach.
    uint64_t a = 14695981039346656037ull, b = 0x84222325cbf29ce4ull;
    for (wchar_t w : FoldedPath(executablePath)) {
        for (unsigned char c : {static_cast<unsigned char>(w & 0xff), static_cast<unsigned char>(w >> 8)}) {
            a = (a ^ c) * 1099511628211ull;
            b = (b ^ (c + 0x9eu)) * 0x100000001b3ull;
        }
    }
    char name[64];
    std::snprintf(name, sizeof name, "corvman-%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return name;
}

bool AnotherInstanceHoldsLock(const std::string& executablePath) {
    return !executablePath.empty() && AnotherProcessHoldsLock(InstanceLockName(executablePath));
}

bool AnotherProcessHoldsLock(const std::string& lockName) {
    // A named mutex in this session's namespace, owned by nobody; only its
    // existence counts. The handle stays open until the process ends, and the
    // system drops the name with the last process that opened it.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win::Wide("Local\\" + lockName).c_str());
    const DWORD error = ::GetLastError();
    if (!mutex) return false;  // any failure counts as a first instance
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return true;
    }
    return false;
}

}  // namespace corv
