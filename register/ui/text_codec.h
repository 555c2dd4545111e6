#pragma once

#include <wx/string.h>

#include <optional>
#include <string>
#include <string_view>

#include "register/text_encoding.h"

namespace corv {

// Field bytes are shown decoded in their register's encoding. In UTF-8, bytes
// that are not valid UTF-8 are shown as private-use characters that turn back
// into the very same bytes, so showing and storing a field never loses a byte.
wxString ToDisplay(std::string_view bytes, Encoding encoding = Encoding::Utf8);

// The bytes of text in the encoding. Throws RegisterError naming the first
// character the encoding cannot hold.
std::string FromDisplay(const wxString& text, Encoding encoding = Encoding::Utf8);
// The same without the error: nothing when a character cannot be held.
std::optional<std::string> TryFromDisplay(const wxString& text, Encoding encoding);

}  // namespace corv
