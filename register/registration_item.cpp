/*
 * Turns one register line into a RegistrationItem and back. ParseRegistrationLine walks the line
 * with SkipBlanks and ReadField and fills fields by index through Field, so the order of the
 * switch in Field is the order of the columns in the file. AppendRegistrationLine writes every
 * field quoted with inner quotes doubled, which the parser reads back to the same six strings.
 */
#include "registration_item.h"

#include <array>

namespace corv {

namespace {

bool IsSeparatorBlank(char c) {
    const auto code = static_cast<unsigned char>(c);
    // Byte 0 is not a blank, so a NUL stays inside an unquoted field; the cast keeps bytes of 0x80
    // and up out of the range, so they are never blanks either.
    return code >= 1 && code <= 32;
}

// Reads the field starting at line[pos] (which is not a blank) into out, at
// most limit bytes of it; returns the position after it.
size_t ReadField(std::string_view line, size_t pos, std::string* out, size_t limit) {
    const size_t n = line.size();
    const auto keep = [out, limit](std::string_view bytes) {
        // Once out holds limit bytes, further pieces are dropped while the scan still runs to the
        // field's end: with limit 4, "abcdef" keeps "abcd" and returns the position after "f".
        if (out && out->size() < limit) out->append(bytes.substr(0, limit - out->size()));
    };
    if (out) out->clear();
    if (line[pos] != '"') {
        size_t end = pos;
        while (end < n && line[end] != ',' && !IsSeparatorBlank(line[end])) ++end;
        keep(line.substr(pos, end - pos));
        return end;
    }
    ++pos;
    for (;;) {
        const size_t quote = line.find('"', pos);
        if (quote == std::string_view::npos) {  // unclosed: the rest belongs to the field
            keep(line.substr(pos));
            return n;
        }
        keep(line.substr(pos, quote - pos));
        // A doubled quote adds one quote and goes on: for "a""b" the pieces a, one quote and b are
        // kept, giving a"b.
        if (quote + 1 < n && line[quote + 1] == '"') {
            keep("\"");
            pos = quote + 2;
            continue;
        }
        return quote + 1;
    }
}

size_t SkipBlanks(std::string_view line, size_t pos) {
    while (pos < line.size() && IsSeparatorBlank(line[pos])) ++pos;
    return pos;
}

}  // namespace

std::string& RegistrationItem::Field(int index) {
    static_assert(kFieldCount == 6);
    switch (index) {
    case 0: return RegID;
    case 1: return RegDate;
    case 2: return LicKey;
    case 3: return Implementation;
    case 4: return EmailAddr;
    // Every index outside 0 to 5 lands on Note, so callers keep index below kFieldCount.
    default: return Note;
    }
}

const std::string& RegistrationItem::Field(int index) const {
    return const_cast<RegistrationItem*>(this)->Field(index);
}

RegistrationItem ParseRegistrationLine(std::string_view line, size_t maxFieldBytes) {
    RegistrationItem item;
    int field = 0;
    size_t pos = SkipBlanks(line, 0);
    while (pos < line.size()) {
        std::string* target = field < RegistrationItem::kFieldCount ? &item.Field(field) : nullptr;
        pos = ReadField(line, pos, target, maxFieldBytes);
        ++field;
        pos = SkipBlanks(line, pos);
        // Only one comma is eaten here: in "a,,b" the second comma starts the next ReadField,
        // which stops at once and leaves that field empty.
        if (pos < line.size() && line[pos] == ',') pos = SkipBlanks(line, pos + 1);
        if (!target) break;  // a seventh field is read only to be ignored
    }
    return item;
}

void AppendRegistrationLine(std::string& out, const RegistrationItem& item) {
    for (int i = 0; i < RegistrationItem::kFieldCount; ++i) {
        if (i) out.push_back(',');
        out.push_back('"');
        for (char c : item.Field(i)) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
}

std::string FormatRegistrationLine(const RegistrationItem& item) {
    std::string line;
    AppendRegistrationLine(line, item);
    return line;
}

// A line of only tabs, spaces or line ends counts as blank, so it is taken for no record.
bool IsBlankLine(std::string_view line) { return SkipBlanks(line, 0) == line.size(); }

}  // namespace corv
