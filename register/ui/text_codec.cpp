#include "text_codec.h"

#include <wx/strconv.h>

namespace corv {

namespace {
wxMBConvUTF8& Lossless() {
    static wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conv;
}
}  // namespace

wxString ToDisplay(std::string_view bytes) {
    if (bytes.empty()) return wxString();
    return wxString(bytes.data(), Lossless(), bytes.size());
}

std::string FromDisplay(const wxString& text) {
    const wxScopedCharBuffer buffer = text.mb_str(Lossless());
    return std::string(buffer.data(), buffer.length());
}

}  // namespace corv
