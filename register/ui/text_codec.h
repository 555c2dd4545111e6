#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

namespace corv {

// Field bytes are shown as the locale's text (UTF-8). Bytes that are not valid
// UTF-8 are shown as private-use characters that turn back into the very same
// bytes, so showing and storing a field never loses a byte.
wxString ToDisplay(std::string_view bytes);
std::string FromDisplay(const wxString& text);

}  // namespace corv
