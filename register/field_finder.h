#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field_matcher.h"
#include "register_document.h"

namespace corv {

// Steps through the rows that hold a text in any field, forward or back from
// a row, past either end round to the other. A step looks through the rows
// near its start where it stands; the count of all matches is made on the
// document's counting thread, and once it is there (for the rows as they
// stand) a step is a look-up in it. A step whose match is not near waits for
// the count: the window never spends more than a near look on one.
class FieldFinder {
public:
    explicit FieldFinder(RegisterDocument& document) : m_document(document) {}
    // A count it asked for tells it no more.
    ~FieldFinder();
    FieldFinder(const FieldFinder&) = delete;
    FieldFinder& operator=(const FieldFinder&) = delete;

    // How many rows a step looks through before it waits for the count.
    void SetNearRows(size_t rows) { m_nearRows = rows; }

    struct Found {
        size_t row = 0;
        int field = 0;         // the first field that holds the text
        bool wrapped = false;  // past the last row (going back: the first) round to the other end
        // Its place (from 1) among all matches, where known: by the count, or
        // one on from the place of the step before when the rows between were looked at.
        std::optional<size_t> place;
    };
    enum class Outcome { Found, NotFound, WaitsForCount };
    struct Step {
        Outcome outcome = Outcome::NotFound;
        Found found;
    };
    // The next row after from (forward) or before it (back) that holds text
    // (the register's bytes) in a field; without from, the first (the last) row.
    // from itself is looked at last: a lone match is found again, wrapped.
    Step Next(std::string_view text, std::optional<size_t> from, bool forward);

    // Once the count for the rows as they stand is there: how many rows hold
    // the text, and the place (from 1) of a row among them.
    std::optional<size_t> Total() const;
    std::optional<size_t> PlaceOf(size_t row) const;
    // Told from the document's Deliver() when a count arrives.
    std::function<void()> onCounted;

private:
    // A matcher for text; the count for it and these rows started unless there.
    void Prepare(std::string_view text);
    Step FromCount(std::optional<size_t> from, bool forward) const;
    Step Near(std::optional<size_t> from, bool forward) const;
    // The place of a near step's match, from where the step before left off.
    std::optional<size_t> NearPlace(const Found& found, std::optional<size_t> from, bool forward) const;
    bool CountIsCurrent() const;

    RegisterDocument& m_document;
    size_t m_nearRows = 100000;
    std::string m_text;
    Encoding m_encoding = Encoding::Utf8;
    std::shared_ptr<const FieldMatcher> m_matcher;
    std::shared_ptr<const std::vector<uint32_t>> m_matches;  // the count, for m_matchesVersion
    uint64_t m_matchesVersion = 0;
    std::optional<uint64_t> m_countingVersion;  // a count asked for the rows of this version
    struct Last {
        size_t row = 0;
        std::optional<size_t> place;
        uint64_t version = 0;
    };
    std::optional<Last> m_last;  // the step before, for the text of m_text
};

}  // namespace corv
