/*
 * Converts register bytes between UTF-8 or the system code page and code points, upper-cases them
 * and counts their characters. Utf8Sequence is the single UTF-8 check behind detection, decoding,
 * folding and counting, so all of them agree on which bytes are invalid. The code page side goes
 * through SystemCodePage's table of the upper 128 bytes in both directions. Decode turns each
 * invalid UTF-8 byte into a private-use code point that Encode writes back as that same byte, so
 * decoding and encoding a UTF-8 register keeps its bytes.
 */
#include "text_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/code_page.h"

namespace corv {

namespace {

// The character of one byte in the code page.
char32_t FromCodePage(unsigned char u) { return u < 0x80 ? u : SystemCodePage().high[u - 0x80]; }

// The byte of one character in the code page, if it has one.
std::optional<unsigned char> ToCodePage(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    const auto& high = SystemCodePage().high;
    // Most code pages keep Latin-1's value at the same byte, which avoids the search; otherwise
    // the 128 entries are searched and the first match wins.
    if (c < 0x100 && high[c - 0x80] == c) return static_cast<unsigned char>(c);  // Latin-1's own place, the usual case
    for (size_t i = 0; i < high.size(); ++i)
        if (high[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t* out) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    size_t length;
    char32_t c;
    if (lead < 0x80) {
        *out = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads C0 and C1 are left out because they could only start overlong two-byte forms.
        // Worked: C3 A9 gives 3 << 6 | 0x29 = U+00E9.
        length = 2, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as invalid.
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *out = c;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Private-use characters carry bytes that are not UTF-8, as the toolkit does.
constexpr char32_t kRawByteBase = 0x10FC00;

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        // Runs of ASCII, eight bytes at a time: most of a register.
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            // Any byte with its high bit set stops the word scan; the byte-by-byte check then
            // starts at that word's first byte. memcpy avoids an unaligned read.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        char32_t c;
        const size_t length = Utf8Sequence(bytes, i, &c);
        if (!length) return false;
        i += length;
    }
    return true;
}

Encoding DetectEncoding(std::string_view bytes) { return IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::CodePage; }

std::u32string Decode(std::string_view bytes, Encoding encoding) {
    std::u32string text;
    text.reserve(bytes.size());
    if (encoding == Encoding::CodePage) {
        for (char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            text.push_back(FromCodePage(u));
        }
        return text;
    }
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        const size_t length = Utf8Sequence(bytes, i, &c);
        if (length) {
            text.push_back(c);
            i += length;
        } else {
            // Invalid bytes are always 0x80 or above, since ASCII always decodes: byte FF becomes
            // U+10FCFF.
            text.push_back(kRawByteBase + static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text;
}

std::optional<char32_t> FirstUnencodable(std::u32string_view text, Encoding encoding) {
    for (char32_t c : text) {
        if (encoding == Encoding::CodePage) {
            if (!ToCodePage(c)) return c;
            continue;
        }
        // In UTF-8 only surrogates and values past U+10FFFF cannot be written.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return c;
    }
    return std::nullopt;
}

std::optional<std::string> Encode(std::u32string_view text, Encoding encoding) {
    if (FirstUnencodable(text, encoding)) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // The dereference holds because FirstUnencodable has already checked every character
        // against the code page.
        if (encoding == Encoding::CodePage)
            out.push_back(static_cast<char>(*ToCodePage(c)));
        else if (c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF)
            out.push_back(static_cast<char>(c - kRawByteBase));
        else
            AppendUtf8(out, c);
    }
    return out;
}

char32_t UpperLetter(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Latin-1 small letters sit 32 above their capitals, except the division sign F7; the capital
    // of FF lies outside Latin-1 at U+0178.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A pairs capitals and small letters as even/odd neighbours,
    // shifted by one in its middle run; the dotless i and kra have no capital here.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    return c;
}

namespace {

bool AllAscii(std::string_view bytes) {
    unsigned char any = 0;
    for (char b : bytes) any |= static_cast<unsigned char>(b);
    // The OR of all bytes stays below 0x80 only if no byte has its high bit set.
    return any < 0x80;
}

}  // namespace

std::string FoldToUpper(std::string_view bytes, Encoding encoding) {
    std::string out(bytes);
    // Plain ASCII, the usual identifier, reads the same in both encodings.
    if (AllAscii(bytes)) {
        for (char& b : out)
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        return out;
    }
    if (encoding == Encoding::CodePage) {
        for (char& b : out) {
            const auto u = static_cast<unsigned char>(b);
            const char32_t c = FromCodePage(u);
            const char32_t upper = UpperLetter(c);
            // A capital that has no byte in the code page leaves the byte as it was, so the length
            // never changes.
            if (upper != c)
                if (const auto mapped = ToCodePage(upper)) b = static_cast<char>(*mapped);
        }
        return out;
    }
    for (size_t i = 0; i < out.size();) {
        char32_t c;
        const size_t length = Utf8Sequence(out, i, &c);
        // An invalid byte is stepped over and kept as it stands.
        if (!length) {
            ++i;
            continue;
        }
        const char32_t upper = UpperLetter(c);
        if (upper != c) {
            std::string encoded;
            AppendUtf8(encoded, upper);
            // Worked: U+00FF and its capital U+0178 both take two bytes, so the replacement keeps
            // every later offset in place.
            if (encoded.size() == length) out.replace(i, length, encoded);  // the letters folded here keep their length
        }
        i += length;
    }
    return out;
}

size_t CharacterCount(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::CodePage || AllAscii(bytes)) return bytes.size();
    size_t count = 0;
    for (size_t i = 0; i < bytes.size(); ++count) {
        char32_t c;
        const size_t length = Utf8Sequence(bytes, i, &c);
        // An invalid byte counts as one character, as Decode gives it one code point.
        i += length ? length : 1;
    }
    return count;
}

const char* EncodingName(Encoding encoding) {
    // The name is built once, on the first call, from the system code page number; being static,
    // the returned pointer stays valid for the life of the process.
    static const std::string codePage = "Windows-" + std::to_string(SystemCodePage().number);
    return encoding == Encoding::CodePage ? codePage.c_str() : "UTF-8";
}

}  // namespace corv
