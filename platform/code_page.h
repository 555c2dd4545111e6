#pragma once

#include <array>
#include <string>
#include <string_view>

namespace corv {

// The 8-bit code page that texts are in when they are not UTF-8: registers
// written by Windows tools, and the settings file. On Windows it is the
// system's ANSI code page (a single-byte one: where the system's is a
// double-byte code page, Windows-1252 stands in); elsewhere Windows-1252, the
// code page of the western setups those tools run in.
struct CodePage {
    unsigned number;
    // The characters of the bytes 0x80..0xFF; a byte the code page leaves
    // undefined is the C1 control of its value.
    std::array<char32_t, 128> high;
};

const CodePage& SystemCodePage();

// The settings file's texts as the program keeps them (UTF-8), and back. On
// Windows the file is the private-profile functions' own, in the ANSI code
// page: a value that is valid UTF-8 is taken as it is, anything else is
// converted from the code page; a value the code page cannot hold whole is
// written in UTF-8, so that it still reads back. Elsewhere the file is UTF-8.
std::string SettingsTextFromFile(std::string_view bytes);
std::string SettingsTextForFile(std::string_view utf8);

}  // namespace corv
