/*
 * Hands out a Windows-1252 table built once, and passes settings text through unchanged in both
 * directions, since the file here is already UTF-8.
 */
#include "code_page.h"

namespace corv {

const CodePage& SystemCodePage() {
    static const CodePage windows1252 = [] {
        CodePage page{1252, {}};
        // 0x80..0x9F have their own characters; the rest of the upper half is Latin-1.
        constexpr char32_t kLow[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        // Index i stands for byte 0x80+i: i=5 takes kLow[5], while i=40, byte 0xA8, maps to the
        // same value 0xA8.
        for (unsigned i = 0; i < 128; ++i) page.high[i] = i < 32 ? kLow[i] : 0x80 + i;
        return page;
    }();
    return windows1252;
}

std::string SettingsTextFromFile(std::string_view bytes) { return std::string(bytes); }

std::string SettingsTextForFile(std::string_view utf8) { return std::string(utf8); }

}  // namespace corv
