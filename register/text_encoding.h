#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corv {

// The 8-bit encoding of one register's bytes. Registers come from Windows tools
// in their code page (the system's ANSI code page on Windows, Windows-1252
// elsewhere: see platform/code_page.h); a file whose bytes are valid UTF-8
// (pure ASCII included) is read as UTF-8.
enum class Encoding { Utf8, CodePage };

// Decided once per register, from all of its bytes.
Encoding DetectEncoding(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// The text of bytes. Bytes that are not valid UTF-8 in a UTF-8 text come out as
// U+10FC80..U+10FCFF, which Encode turns back into the very same bytes; the
// bytes the code page leaves undefined come out as the C1 controls of their value.
std::u32string Decode(std::string_view bytes, Encoding encoding);
// The bytes of text, or nothing when the encoding cannot hold one of its characters.
std::optional<std::string> Encode(std::u32string_view text, Encoding encoding);
// The first character of text that the encoding cannot hold, if any.
std::optional<char32_t> FirstUnencodable(std::u32string_view text, Encoding encoding);

// The capital of a letter: ASCII, Latin-1 and Latin Extended-A; any other
// character is returned as it is.
char32_t UpperLetter(char32_t c);

// bytes with every letter made a capital, in the same encoding. The result has
// the same length in bytes, so prefixes can be compared byte for byte.
std::string FoldToUpper(std::string_view bytes, Encoding encoding);

// The number of characters of bytes in the encoding.
size_t CharacterCount(std::string_view bytes, Encoding encoding);

const char* EncodingName(Encoding encoding);

}  // namespace corv
