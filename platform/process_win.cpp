#include "process.h"

#include "win_text.h"

namespace corv {

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return win::Utf8(path);
        }
        path.resize(path.size() * 2);  // cut short: a longer path than MAX_PATH
    }
}

std::string ExecutableFileName(const std::string& name) { return name + ".Exe"; }

}  // namespace corv
