/*
 * Converts between a register field's bytes and the wxString shown for it, going through UTF-32
 * both ways so that Decode and Encode do the real work. Where wchar_t is 16 bits, characters above
 * U+FFFF are split into surrogate pairs and joined back from them here. FromDisplay throws an
 * error naming the first character that cannot be held; TryFromDisplay gives nothing instead.
 */
#include "text_codec.h"

#include "register/register_error.h"

namespace corv {

namespace {

// Where wide characters are UTF-16 (Windows), a character past U+FFFF is a
// pair of surrogates.
constexpr bool kUtf16 = sizeof(wchar_t) == 2;

std::u32string Characters(const wxString& text) {
    const std::wstring wide = text.ToStdWstring();
    std::u32string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        // A lone or reversed surrogate is not joined; it goes out as its own code unit.
        if (kUtf16 && c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

wxString ToDisplay(std::string_view bytes, Encoding encoding) {
    const std::u32string characters = Decode(bytes, encoding);
    std::wstring wide;
    wide.reserve(characters.size());
    for (char32_t c : characters) {
        if (kUtf16 && c > 0xFFFF) {
            c -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(c));
        }
    }
    return wxString(wide);
}

std::optional<std::string> TryFromDisplay(const wxString& text, Encoding encoding) {
    return Encode(Characters(text), encoding);
}

std::string FromDisplay(const wxString& text, Encoding encoding) {
    const std::u32string characters = Characters(text);
    // When some character cannot be held, the error names the first one and nothing is encoded.
    if (const auto bad = FirstUnencodable(characters, encoding))
        throw RegisterError(wxString::Format("The character \"%s\" cannot be stored in this register, which is "
                                             "written in %s; nothing was stored",
                                             wxString(wxUniChar(static_cast<wxUint32>(*bad))), EncodingName(encoding))
                                .utf8_string());
    return *Encode(characters, encoding);
}

}  // namespace corv
