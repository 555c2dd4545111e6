/*
 * Finds the rows whose fields hold a text and steps between them from a given row, wrapping past
 * either end. Prepare builds a matcher and asks the document to count every matching row on its
 * counting thread. Until that count exists for the current rows version, a step walks at most
 * m_nearRows rows near its start. Once the count is current, a step is a binary search in its
 * sorted row list. m_last keeps the previous step's row and place so that a near step can still
 * give a place.
 */
#include "field_finder.h"

#include <algorithm>

namespace corv {

FieldFinder::~FieldFinder() {
    // The pending count's callback captures this, so stopping the count here keeps it from writing
    // into a destroyed finder.
    if (m_countingVersion) m_document.StopCounting();
}

void FieldFinder::Prepare(std::string_view text) {
    const Encoding encoding = m_document.Model().TextEncoding();
    // A new text or encoding makes the matcher, the count and the last step meaningless, so all of
    // them are dropped and any count under way is stopped.
    if (!m_matcher || text != m_text || encoding != m_encoding) {
        m_text = std::string(text);
        m_encoding = encoding;
        m_matcher = std::make_shared<FieldMatcher>(text, encoding);
        m_matches.reset();
        m_countingVersion.reset();
        m_last.reset();
        m_document.StopCounting();
    }
    const uint64_t version = m_document.RowsVersion();
    if (CountIsCurrent() || m_matcher->Empty()) return;
    // A count under way for these rows goes on; one the rows' change dropped is made again.
    if (m_countingVersion == version && m_document.Counting()) return;
    // Recording the version before asking lets a later Prepare see that a count for these rows is
    // already running.
    m_countingVersion = version;
    m_document.CountMatches(m_matcher, [this, version](std::shared_ptr<const std::vector<uint32_t>> rows) {
        m_matches = std::move(rows);
        // The version captured is the one counted; if the rows changed meanwhile, CountIsCurrent
        // stays false and the next Prepare asks again.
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
    const size_t size = m_document.Model().Size();
    if (m_matcher->Empty() || size == 0) return {};
    if (from && *from >= size) from = size - 1;
    Step step = CountIsCurrent() ? FromCount(from, forward) : Near(from, forward);
    if (step.outcome == Outcome::Found) {
        if (!step.found.place) step.found.place = NearPlace(step.found, from, forward);
        m_last = Last{step.found.row, step.found.place, m_document.RowsVersion()};
    }
    return step;
}

FieldFinder::Step FieldFinder::Near(std::optional<size_t> from, bool forward) const {
    // Row k of the walk is start's k-th neighbour in the step's direction,
    // round past the end.
    const RegisterModel& rows = m_document.Model();
    const size_t size = rows.Size();
    // Example with size 10: going back from row 3 starts at (3+9)%10 = 2, and going forward from
    // row 9 starts at 0.
    const size_t start = from ? (forward ? *from + 1 : *from + size - 1) % size : (forward ? 0 : size - 1);
    const size_t looks = std::min(size, m_nearRows);
    for (size_t k = 0; k < looks; ++k) {
        const size_t row = forward ? (start + k) % size : (start + size - k) % size;
        if (const int field = rows.MatchingField(row, *m_matcher); field >= 0) {
            // Reaching from itself also counts as wrapped, so a lone match is reported as found
            // again.
            const bool wrapped = from && (forward ? row <= *from : row >= *from);
            return {Outcome::Found, {row, field, wrapped, std::nullopt}};
        }
    }
    // Only a look that covered every row can prove there is no match; otherwise the count must
    // decide.
    return {looks == size ? Outcome::NotFound : Outcome::WaitsForCount, {}};
}

std::optional<size_t> FieldFinder::NearPlace(const Found& found, std::optional<size_t> from, bool forward) const {
    if (forward && (!from || found.wrapped)) return 1;  // the first match from the top
    // A place follows only when the previous step ended on from, on the same rows and without
    // wrapping, because then every row in between was looked at.
    if (found.wrapped || !from || !m_last || !m_last->place || m_last->row != *from ||
        m_last->version != m_document.RowsVersion())
        return std::nullopt;
    // Every row between the step before's match and this one was looked at.
    return forward ? *m_last->place + 1 : *m_last->place - 1;
}

FieldFinder::Step FieldFinder::FromCount(std::optional<size_t> from, bool forward) const {
    const std::vector<uint32_t>& matches = *m_matches;
    if (matches.empty()) return {};
    bool wrapped = false;
    size_t at;
    if (forward) {
        // upper_bound gives the first match strictly after from; running off the end wraps to the
        // first match.
        auto it = from ? std::upper_bound(matches.begin(), matches.end(), *from) : matches.begin();
        if (it == matches.end()) it = matches.begin(), wrapped = true;
        at = *it;
    } else {
        // lower_bound gives the first match at or after from, so the one before it is the last
        // match strictly before from.
        auto it = from ? std::lower_bound(matches.begin(), matches.end(), *from) : matches.end();
        if (it == matches.begin()) it = matches.end(), wrapped = from.has_value();
        at = *(it - 1);
    }
    // Example: with matches {4, 9, 15} and at = 9, the index is 1, so the place is 2.
    const size_t place = static_cast<size_t>(std::lower_bound(matches.begin(), matches.end(), at) - matches.begin()) + 1;
    return {Outcome::Found, {at, m_document.Model().MatchingField(at, *m_matcher), wrapped, place}};
}

std::optional<size_t> FieldFinder::Total() const {
    if (!CountIsCurrent()) return std::nullopt;
    return m_matches->size();
}

std::optional<size_t> FieldFinder::PlaceOf(size_t row) const {
    if (!CountIsCurrent()) return std::nullopt;
    const auto it = std::lower_bound(m_matches->begin(), m_matches->end(), row);
    // A row that is not itself a match has no place.
    if (it == m_matches->end() || *it != row) return std::nullopt;
    return static_cast<size_t>(it - m_matches->begin()) + 1;
}

}  // namespace corv
