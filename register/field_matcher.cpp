#include "field_matcher.h"

#include "registration_item.h"

namespace corv {

namespace {

// The longest run of bytes of text that keep is true for.
template <typename Keep>
std::string LongestRun(const std::string& text, Keep keep) {
    size_t bestAt = 0, bestLength = 0;
    for (size_t i = 0; i < text.size();) {
        if (!keep(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && keep(static_cast<unsigned char>(text[end]))) ++end;
        if (end - i > bestLength) bestAt = i, bestLength = end - i;
        i = end;
    }
    return text.substr(bestAt, bestLength);
}

}  // namespace

FieldMatcher::FieldMatcher(std::string_view text, Encoding encoding)
    : m_encoding(encoding), m_wanted(FoldToUpper(text, encoding)) {
    // In a code page every byte is a character and folds alone; in UTF-8 only
    // ASCII folds byte by byte (FoldToUpper never turns other letters into ASCII).
    const bool byteFolds = encoding == Encoding::CodePage;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        m_fold[b] = (byteFolds || b < 0x80) ? static_cast<unsigned char>(FoldToUpper({&byte, 1}, encoding)[0])
                                            : static_cast<unsigned char>(b);
    }
    // A field's quote is doubled in the raw line, so the key holds none.
    m_key = LongestRun(m_wanted, [byteFolds](unsigned char c) { return c != '"' && (byteFolds || c < 0x80); });
}

bool FieldMatcher::RawLineMayHold(std::string_view line) const {
    const size_t n = m_key.size();
    if (n == 0) return true;
    if (line.size() < n) return false;
    const auto first = static_cast<unsigned char>(m_key[0]);
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const size_t last = line.size() - n;
    for (size_t i = 0; i <= last; ++i) {
        if (m_fold[bytes[i]] != first) continue;
        size_t k = 1;
        while (k < n && m_fold[bytes[i + k]] == static_cast<unsigned char>(m_key[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

int FieldMatcher::FieldOf(std::string_view line) const {
    if (m_wanted.empty() || !RawLineMayHold(line)) return -1;
    const RegistrationItem item = ParseRegistrationLine(line);
    for (int i = 0; i < RegistrationItem::kFieldCount; ++i) {
        const std::string& field = item.Field(i);
        if (field.size() >= m_wanted.size() && FoldToUpper(field, m_encoding).find(m_wanted) != std::string::npos)
            return i;
    }
    return -1;
}

}  // namespace corv
