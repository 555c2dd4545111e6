#include "field_finder.h"

#include <algorithm>

namespace corv {

FieldFinder::~FieldFinder() {
    if (m_countingVersion) m_document.StopCounting();
}

void FieldFinder::Prepare(std::string_view text) {
    const Encoding encoding = m_document.Model().TextEncoding();
    if (!m_matcher || text != m_text || encoding != m_encoding) {
        m_text = std::string(text);
        m_encoding = encoding;
        m_matcher = std::make_shared<FieldMatcher>(text, encoding);
        m_matches.reset();
        m_countingVersion.reset();
        m_document.StopCounting();
    }
    const uint64_t version = m_document.RowsVersion();
    if (CountIsCurrent() || m_matcher->Empty()) return;
    // A count under way for these rows goes on; one the rows' change dropped is made again.
    if (m_countingVersion == version && m_document.Counting()) return;
    m_countingVersion = version;
    m_document.CountMatches(m_matcher, [this, version](std::shared_ptr<const std::vector<uint32_t>> rows) {
        m_matches = std::move(rows);
        m_matchesVersion = version;
        m_countingVersion.reset();
        if (onCounted) onCounted();
    });
}

bool FieldFinder::CountIsCurrent() const {
    return m_matches && m_matchesVersion == m_document.RowsVersion();
}

FieldFinder::Step FieldFinder::Next(std::string_view text, std::optional<size_t> from, bool forward) {
    Prepare(text);
    const RegisterModel& rows = m_document.Model();
    const size_t size = rows.Size();
    if (m_matcher->Empty() || size == 0) return {};
    if (from && *from >= size) from = size - 1;
    if (CountIsCurrent()) return FromCount(from, forward);

    // Near the start, where it stands. Row k of the walk is start's k-th
    // neighbour in the step's direction, round past the end.
    const size_t start = from ? (forward ? *from + 1 : *from + size - 1) % size : (forward ? 0 : size - 1);
    const size_t looks = std::min(size, m_nearRows);
    for (size_t k = 0; k < looks; ++k) {
        const size_t row = forward ? (start + k) % size : (start + size - k) % size;
        if (const int field = rows.MatchingField(row, *m_matcher); field >= 0) {
            const bool wrapped = from && (forward ? row <= *from : row >= *from);
            return {Outcome::Found, {row, field, wrapped}};
        }
    }
    return {looks == size ? Outcome::NotFound : Outcome::WaitsForCount, {}};
}

FieldFinder::Step FieldFinder::FromCount(std::optional<size_t> from, bool forward) const {
    const std::vector<uint32_t>& matches = *m_matches;
    if (matches.empty()) return {};
    bool wrapped = false;
    size_t at;
    if (forward) {
        auto it = from ? std::upper_bound(matches.begin(), matches.end(), *from) : matches.begin();
        if (it == matches.end()) it = matches.begin(), wrapped = true;
        at = *it;
    } else {
        auto it = from ? std::lower_bound(matches.begin(), matches.end(), *from) : matches.end();
        if (it == matches.begin()) it = matches.end(), wrapped = from.has_value();
        at = *(it - 1);
    }
    return {Outcome::Found, {at, m_document.Model().MatchingField(at, *m_matcher), wrapped}};
}

std::optional<size_t> FieldFinder::Total() const {
    if (!CountIsCurrent()) return std::nullopt;
    return m_matches->size();
}

std::optional<size_t> FieldFinder::PlaceOf(size_t row) const {
    if (!CountIsCurrent()) return std::nullopt;
    const auto it = std::lower_bound(m_matches->begin(), m_matches->end(), row);
    if (it == m_matches->end() || *it != row) return std::nullopt;
    return static_cast<size_t>(it - m_matches->begin()) + 1;
}

}  // namespace corv
