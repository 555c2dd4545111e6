#pragma once

#include <string>
#include <string_view>

namespace corv {

// ASCII letters in lower case, other bytes as they are: for names that compare
// without case whatever the locale (topics, services, file extensions).
inline std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace corv
