#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text_encoding.h"

namespace corv {

// Looks for a text inside any of a record's six fields, letters compared
// without regard to case (ASCII, and the register's code page or UTF-8 as
// FoldToUpper folds them). A line is first scanned as it stands for the
// longest part of the text that its raw bytes must hold (no quote, and in
// UTF-8 only ASCII, whose case a byte table folds); only lines that hold it
// are split into fields. A million lines go by without a string made.
class FieldMatcher {
public:
    // text: the bytes to look for, in the register's encoding.
    FieldMatcher(std::string_view text, Encoding encoding);

    // The first field (0 to 5) of the record on line that holds the text; -1 when none does.
    int FieldOf(std::string_view line) const;
    bool Empty() const { return m_wanted.empty(); }

private:
    bool RawLineMayHold(std::string_view line) const;

    Encoding m_encoding;
    std::string m_wanted;  // the text in capitals
    std::string m_key;     // the part of m_wanted the raw line must hold
    std::array<unsigned char, 256> m_fold{};
};

}  // namespace corv
