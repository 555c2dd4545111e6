#include "code_page.h"

#include "win_text.h"

namespace corv {

namespace {

CodePage Table(unsigned number) {
    CodePage page{number, {}};
    for (unsigned i = 0; i < 128; ++i) {
        const char byte = static_cast<char>(0x80 + i);
        wchar_t wide = 0;
        // A byte the code page leaves undefined stands for the C1 control of its value.
        page.high[i] = ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1 ? wide : 0x80 + i;
    }
    return page;
}

}  // namespace

const CodePage& SystemCodePage() {
    static const CodePage page = [] {
        const UINT number = ::GetACP();
        CPINFO info{};
        // Only a single-byte code page maps each byte to one character.
        if (number != CP_UTF8 && ::GetCPInfo(number, &info) && info.MaxCharSize == 1) return Table(number);
        return Table(1252);
    }();
    return page;
}

std::string SettingsTextFromFile(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int n = static_cast<int>(bytes.size());
    // Valid UTF-8 (pure ASCII included) is what we wrote ourselves.
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0) > 0)
        return std::string(bytes);
    const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, wide.data(), wideLength);
    return win::Utf8(wide);
}

std::string SettingsTextForFile(std::string_view utf8) {
    const std::wstring wide = win::Wide(utf8);
    if (wide.empty()) return {};
    BOOL lossy = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, &lossy);
    if (lossy || n <= 0) return std::string(utf8);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                          nullptr, nullptr);
    return bytes;
}

}  // namespace corv
