#include "text_codec.h"

#include "register/register_error.h"

namespace corv {

namespace {
std::u32string Characters(const wxString& text) {
    std::u32string out;
    out.reserve(text.length());
    for (const wxUniChar c : text) out.push_back(static_cast<char32_t>(c.GetValue()));
    return out;
}
}  // namespace

wxString ToDisplay(std::string_view bytes, Encoding encoding) {
    wxString text;
    const std::u32string characters = Decode(bytes, encoding);
    text.reserve(characters.size());
    for (const char32_t c : characters) text += wxUniChar(static_cast<wxUint32>(c));
    return text;
}

std::optional<std::string> TryFromDisplay(const wxString& text, Encoding encoding) {
    return Encode(Characters(text), encoding);
}

std::string FromDisplay(const wxString& text, Encoding encoding) {
    const std::u32string characters = Characters(text);
    if (const auto bad = FirstUnencodable(characters, encoding))
        throw RegisterError(wxString::Format("The character \"%s\" cannot be stored in this register, which is "
                                             "written in %s; nothing was stored",
                                             wxString(wxUniChar(static_cast<wxUint32>(*bad))), EncodingName(encoding))
                                .utf8_string());
    return *Encode(characters, encoding);
}

}  // namespace corv
