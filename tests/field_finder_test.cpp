// Finding a text in any field of a record: the matcher on single lines, and
// steps through a register's matches, near and by the count.
#include "register/field_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "register/field_matcher.h"
#include "register/register_document.h"
#include "register_records.h"
#include "temp_dir.h"

using corv::Encoding;
using corv::FieldFinder;
using corv::FieldMatcher;
using corv::RegisterDocument;
using corv::test::DeliverUntil;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

// One matcher case: the register line, the text sought, the line's encoding, and the index of the
// first field that must hold the text, -1 for none.
struct MatchCase {
    const char* what;
    std::string line;
    std::string text;
    Encoding encoding;
    int field;
};

TEST(FieldMatcherTest, FindsTheFirstFieldThatHoldsTheTextWhateverItsCase) {
    // The note holds a comma and doubled quotes, so the cases show that the matcher splits fields
    // as CSV does and compares their unquoted values.
    const std::string user = R"("ID1","01/02/2026","AB12-CD34","Pro","Jane.Doe@Example.COM","Acme Ltd, ""North"" branch")";
    const MatchCase cases[] = {
        {"e-mail typed in lower case", user, "jane.doe@example.com", Encoding::Utf8, 4},
        {"part of an address", user, "doe@ex", Encoding::Utf8, 4},
        {"a note only", user, "ACME", Encoding::Utf8, 5},
        {"a quote inside a field", user, "\"north\" b", Encoding::Utf8, 5},
        {"a quote alone", user, "\"", Encoding::Utf8, 5},
        {"a key as pasted", user, "ab12-cd34", Encoding::Utf8, 2},
        {"the ID before a later field", R"("acme","","","","","Acme")", "ACME", Encoding::Utf8, 0},
        {"no field holds it", user, "smith", Encoding::Utf8, -1},
        {"not across two fields", user, "pro\",\"jane", Encoding::Utf8, -1},
        {"not across the comma between fields", user, "Pro,Jane", Encoding::Utf8, -1},
        {"unquoted fields split at blanks", "ID1 KEY9 Std", "1 K", Encoding::Utf8, -1},
        {"unquoted field", "ID1 KEY9 Std", "key9", Encoding::Utf8, 1},
        {"an empty text finds nothing", user, "", Encoding::Utf8, -1},
        {"code page letters in the other case", "\"ID\",\"\",\"\",\"\",\"\",\"Soci\xC9t\xC9\"", "soci\xE9t\xE9",
         Encoding::CodePage, 5},
        {"UTF-8 letters in the other case", "\"ID\",\"\",\"\",\"\",\"\",\"M\xC3\x9CLLER GmbH\"", "m\xC3\xBCller",
         Encoding::Utf8, 5},
        {"UTF-8 text of no ASCII at all", "\"ID\",\"\",\"\",\"\",\"\",\"\xC3\x89\xC3\x89\"", "\xC3\xA9",
         Encoding::Utf8, 5},
        {"an unclosed quote keeps the rest", "\"ID\",\"x\",\"tail, \"\"and more", "\"AND MORE", Encoding::Utf8, 2},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // FieldOf gives the index of the first matching field, so an ID that matches wins over a
        // later field that also does.
        EXPECT_EQ(FieldMatcher(c.text, c.encoding).FieldOf(c.line), c.field);
    }
}

// A document over a register file whose Note fields are given.
class FieldFinderTest : public ::testing::Test {
protected:
    // Lines are joined with CR LF. Fill turns what Load read into the rows the finder walks.
    void Open(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        WriteBytes(m_path, bytes);
        m_doc.Load(m_path);
        m_doc.Fill();
    }
    // Six fields: ID, date, key, edition, e-mail, note. The key is "K-" followed by the ID, so a
    // search for "K-C" matches row C.
    static std::string Rec(const std::string& id, const std::string& email, const std::string& note) {
        return "\"" + id + "\",\"01/02/2026\",\"K-" + id + "\",\"Standard\",\"" + email + "\",\"" + note + "\"";
    }
    // The rows a walk of steps reaches: each with whether it wrapped, and its place.
    struct Reached {
        size_t row;
        bool wrapped;
        std::optional<size_t> place;
        bool operator==(const Reached&) const = default;
    };
    // Each step starts from the row the last one found. When a step must wait for the count, the
    // document's work is delivered until a total is known and the same step is asked again. Every
    // step must then end as Found.
    std::vector<Reached> Walk(FieldFinder& finder, const std::string& text, std::optional<size_t> from,
                              const std::vector<bool>& directions) {
        std::vector<Reached> reached;
        for (const bool forward : directions) {
            auto step = finder.Next(text, from, forward);
            if (step.outcome == FieldFinder::Outcome::WaitsForCount) {
                DeliverUntil(m_doc, [&] { return finder.Total().has_value(); });
                step = finder.Next(text, from, forward);
            }
            EXPECT_EQ(step.outcome, FieldFinder::Outcome::Found);
            from = step.found.row;
            reached.push_back({step.found.row, step.found.wrapped, step.found.place});
        }
        return reached;
    }

    TempDir m_dir;
    std::string m_path = m_dir / "REG.CSV";
    RegisterDocument m_doc;
};

TEST_F(FieldFinderTest, StepsBothWaysAndRoundTheEndsNearAndByTheCount) {
    Open({Rec("A1", "x@one.com", ""), Rec("B2", "", "call ACME"), Rec("C3", "", ""), Rec("D4", "acme@two.com", ""),
          Rec("E5", "", "")});
    // Forward three times, then back twice, over matches at rows 1 and 3. The third step wraps
    // past the bottom to row 1; the fourth goes back over the top to row 3 and is marked wrapped
    // too.
    const std::vector<bool> steps = {true, true, true, false, false};
    constexpr auto none = std::nullopt;
    // Near: every row is looked at where the step stands, and a place is
    // known from the step before until the walk goes back round the top.
    // Far: one row only, so that each step waits for the count and goes by it.
    const std::vector<Reached> near = {{1, false, 1}, {3, false, 2}, {1, true, 1}, {3, true, none}, {1, false, none}};
    const std::vector<Reached> far = {{1, false, 1}, {3, false, 2}, {1, true, 1}, {3, true, 2}, {1, false, 1}};
    // Each round builds a fresh finder over the same document. Both rounds must end with two
    // matches, row 3 the second and row 2 not among them.
    for (const auto& [nearRows, expected] : {std::pair{size_t{100}, near}, std::pair{size_t{1}, far}}) {
        SCOPED_TRACE(nearRows);
        FieldFinder finder(m_doc);
        finder.SetNearRows(nearRows);
        EXPECT_EQ(Walk(finder, "acme", std::nullopt, steps), expected);
        // The near walk may end before its count does, so the count is awaited before Total is
        // read.
        DeliverUntil(m_doc, [&] { return finder.Total().has_value(); });
        EXPECT_EQ(finder.Total(), 2u);
        // PlaceOf counts matches from 1 and gives nothing for a row that holds no match.
        EXPECT_EQ(finder.PlaceOf(3), 2u);
        EXPECT_EQ(finder.PlaceOf(2), std::nullopt);
    }
}

TEST_F(FieldFinderTest, TheFieldAndTheStartOfEachStep) {
    // ACME1 matches in its ID, X in its note, and Y in its e-mail, so each step's field tells
    // which column was hit.
    Open({Rec("ACME1", "", ""), Rec("X", "", "acme"), Rec("Y", "sales@acme.org", "")});
    FieldFinder finder(m_doc);
    struct Case {
        std::optional<size_t> from;
        bool forward;
        size_t row;
        int field;
        bool wrapped;
    } cases[] = {
        {std::nullopt, true, 0, 0, false},  // no focused row: the top
        {std::nullopt, false, 2, 4, false}, // going back: the bottom
        {0, true, 1, 5, false},
        {2, true, 0, 0, true},
        {0, false, 2, 4, true},
        {7, false, 1, 5, false},            // a row past the end stands for the last
    };
    for (const Case& c : cases) {
        // One finder serves every case; each step starts from the row given, not from the previous
        // step's result.
        const auto step = finder.Next("ACME", c.from, c.forward);
        ASSERT_EQ(step.outcome, FieldFinder::Outcome::Found);
        EXPECT_EQ(step.found.row, c.row);
        EXPECT_EQ(step.found.field, c.field);
        EXPECT_EQ(step.found.wrapped, c.wrapped);
    }
}

TEST_F(FieldFinderTest, TwoRecordsWithOneIdAreBothReachedAndALoneMatchIsFoundAgain) {
    // Rows 0 and 2 share an ID, and stepping must reach both in turn with places 1 and 2.
    Open({Rec("SAME", "a@x.com", ""), Rec("OTHER", "", ""), Rec("SAME", "b@x.com", "")});
    FieldFinder finder(m_doc);
    EXPECT_EQ(Walk(finder, "same", std::nullopt, {true, true, true}),
              (std::vector<Reached>{{0, false, 1}, {2, false, 2}, {0, true, 1}}));
    // The only match for "b@X" is the row stepped from, so the step wraps and finds it again as
    // place 1.
    EXPECT_EQ(Walk(finder, "b@X", 2, {true}), (std::vector<Reached>{{2, true, 1}}));
}

TEST_F(FieldFinderTest, NoneFoundNearOrFarAndAnEmptyRegister) {
    Open({Rec("A", "", ""), Rec("B", "", "")});
    FieldFinder finder(m_doc);
    // With the finder's own near range the miss is told at once, without a count.
    EXPECT_EQ(finder.Next("zzz", std::nullopt, true).outcome, FieldFinder::Outcome::NotFound);
    finder.SetNearRows(1);
    // With one near row, a miss there must wait for the count of the whole register before it can
    // be told.
    EXPECT_EQ(finder.Next("qqq", 0, true).outcome, FieldFinder::Outcome::WaitsForCount);
    DeliverUntil(m_doc, [&] { return finder.Total().has_value(); });
    EXPECT_EQ(finder.Total(), 0u);
    // Once the total is known to be 0, the same step ends as NotFound.
    EXPECT_EQ(finder.Next("qqq", 0, true).outcome, FieldFinder::Outcome::NotFound);

    Open({});
    // An empty register finds nothing and does not wait for a count.
    EXPECT_EQ(finder.Next("A", std::nullopt, true).outcome, FieldFinder::Outcome::NotFound);
}

TEST_F(FieldFinderTest, AChangeOfTheRowsDropsTheCountAndTheNextStepCountsAgain) {
    Open({Rec("A", "", "acme"), Rec("B", "", ""), Rec("C", "", "acme")});
    FieldFinder finder(m_doc);
    int told = 0;
    // Called as each count finishes; the test waits on it for each of the two counts.
    finder.onCounted = [&] { ++told; };
    ASSERT_EQ(finder.Next("acme", std::nullopt, true).found.row, 0u);
    DeliverUntil(m_doc, [&] { return told == 1; });
    ASSERT_EQ(finder.Total(), 2u);

    // Another record that holds the text comes in: the old count is no
    // longer the rows', and a step makes a new one.
    corv::RegistrationItem item = corv::test::Item("D");
    item.Note = "ACME too";
    // Storing record D puts a fourth row in the register. Because the rows changed, the count and
    // the places are dropped at once.
    m_doc.Store(item, false);
    EXPECT_EQ(finder.Total(), std::nullopt);
    EXPECT_EQ(finder.PlaceOf(0), std::nullopt);
    finder.SetNearRows(1);
    EXPECT_EQ(finder.Next("acme", 0, true).outcome, FieldFinder::Outcome::WaitsForCount);
    DeliverUntil(m_doc, [&] { return told == 2; });
    EXPECT_EQ(finder.Total(), 3u);
    // From row 2 the next match is the new row 3, the third of three.
    const auto step = finder.Next("acme", 2, true);
    EXPECT_EQ(step.found.row, 3u);
    EXPECT_EQ(finder.PlaceOf(3), 3u);

    // A new text drops the count of the old one.
    EXPECT_EQ(finder.Next("K-C", 0, true).outcome, FieldFinder::Outcome::WaitsForCount);
    EXPECT_EQ(finder.Total(), std::nullopt);
}

TEST_F(FieldFinderTest, ACountUnderWayStopsWhenTheRowsChangeAndTellsNothing) {
    std::vector<std::string> lines;
    // Every seventh row from row 0 holds "acme" in its note, and the register is large so that a
    // count takes a while.
    for (int i = 0; i < 200000; ++i) lines.push_back(Rec("ID" + std::to_string(i), "", i % 7 ? "" : "acme"));
    Open(lines);
    lines.push_back(Rec("NEW", "", "acme"));
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    // The file gains one more matching line. Load reads it, but the rows stay the old ones until
    // Fill.
    WriteBytes(m_path, bytes);
    m_doc.Load(m_path);  // read, not yet the rows

    // The rows change before anything is delivered: whether or not the count
    // got to its end, it is not told.
    bool told = false;
    // The count starts over the old rows. Fill then replaces them, which must end the count and
    // discard its result.
    m_doc.CountMatches(std::make_shared<FieldMatcher>("ACME", m_doc.Model().TextEncoding()),
                       [&](auto) { told = true; });
    m_doc.Fill();
    // Fill has ended the count, so none is under way and Deliver calls no callback.
    EXPECT_FALSE(m_doc.Counting());
    m_doc.Deliver();
    EXPECT_FALSE(told);

    std::shared_ptr<const std::vector<uint32_t>> rows;
    m_doc.CountMatches(std::make_shared<FieldMatcher>("acme", m_doc.Model().TextEncoding()),
                       [&](auto found) { rows = found; });
    DeliverUntil(m_doc, [&] { return rows != nullptr; });
    ASSERT_TRUE(rows);
    // Rows 0, 7, … 199997 give (200000 + 6) / 7 = 28572 matches. The new row 200000 makes 28573
    // and comes last. The upper-case "ACME" finds the lower-case notes.
    EXPECT_EQ(rows->size(), (200000u + 6) / 7 + 1);
    EXPECT_EQ(rows->back(), 200000u);
}

}  // namespace
