#pragma once

#include <string>
#include <string_view>

namespace corv {

// One record of the register: six single-line texts, always in this order.
// The strings hold the register file's own bytes; nothing here decodes them.
struct RegistrationItem {
    std::string RegID;
    std::string RegDate;
    std::string LicKey;
    std::string Implementation;
    std::string EmailAddr;
    std::string Note;

    static constexpr int kFieldCount = 6;
    // The fields' names, as the list's columns and the status bar say them.
    static constexpr const char* kCaptions[kFieldCount] = {"Registration ID", "Reg-Date",       "License Key",
                                                           "Implementation",  "E-mail Address", "Note"};

    std::string& Field(int index);
    const std::string& Field(int index) const;

    bool operator==(const RegistrationItem&) const = default;
};

// Reads one line by the comma-text rules: blanks and control characters split
// unquoted fields like commas do, a quoted field runs to its closing quote with
// doubled quotes standing for one. Fields past the sixth are ignored, missing
// ones stay empty, and a quote that is never closed keeps the rest of the line.
// With maxFieldBytes, each field keeps at most that many of its first bytes.
RegistrationItem ParseRegistrationLine(std::string_view line, size_t maxFieldBytes = std::string::npos);

// Appends the line (without a line end): six quoted fields joined by commas,
// quotes inside a field doubled.
void AppendRegistrationLine(std::string& out, const RegistrationItem& item);
std::string FormatRegistrationLine(const RegistrationItem& item);

// True when the line holds no record: empty, or only characters 1 to 32.
bool IsBlankLine(std::string_view line);

}  // namespace corv
