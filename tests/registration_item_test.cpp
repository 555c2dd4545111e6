/*
 * Checks the register line format both ways: ParseRegistrationLine is fed table-driven lines and
 * must always give six fields, FormatRegistrationLine must quote every field and double its
 * quotes, and a formatted line must read back as the same item. IsBlankLine is checked on its own.
 */
#include "register/registration_item.h"

#include <gtest/gtest.h>

#include <vector>

using corv::RegistrationItem;

namespace {

struct ReadCase {
    const char* name;
    std::string line;
    std::vector<std::string> fields;
};

class ReadingRules : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingRules, GivesTheSixFields) {
    const ReadCase& c = GetParam();
    const RegistrationItem item = corv::ParseRegistrationLine(c.line);
    std::vector<std::string> expected = c.fields;
    // The item always answers six fields, so a short expectation is padded with empty strings; the
    // two-field line "ID","d" is expected as ID, d and four empty fields.
    expected.resize(6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(item.Field(i), expected[static_cast<size_t>(i)]) << "field " << i;
}

// Each case is named by its name field, so a failure names the rule it broke: quotes guard commas
// and blanks, an unquoted blank cuts a field, a seventh field is dropped and an unclosed quote
// keeps the rest of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadingRules,
    ::testing::Values(
        ReadCase{"Written",
                 R"("A1","01/02/2026","KEY","Pro","a@b.c","hello")",
                 {"A1", "01/02/2026", "KEY", "Pro", "a@b.c", "hello"}},
        ReadCase{
            "CommasAndBlanksInsideQuotes", R"("A, B","","k","","","x , y z")", {"A, B", "", "k", "", "", "x , y z"}},
        ReadCase{"DoubledQuotes", R"("say ""hi""","","""","","","")", {"say \"hi\"", "", "\"", "", "", ""}},
        ReadCase{
            "UnquotedBlankSplits", "A1,date,key,impl,mail,two words", {"A1", "date", "key", "impl", "mail", "two"}},
        ReadCase{"SeventhFieldIgnored", R"("1","2","3","4","5","6","7")", {"1", "2", "3", "4", "5", "6"}},
        ReadCase{"LeadingBlanksAndControls", "  \t\"A\" , \"B\"", {"A", "B"}},
        ReadCase{"TwoCommasGiveEmptyField", "a,,c", {"a", "", "c"}},
        ReadCase{"TrailingCommaAddsNothing", "a,b,", {"a", "b"}},
        ReadCase{"ShortLineGetsEmptyFields", R"("ID","d")", {"ID", "d"}},
        ReadCase{"UnclosedQuoteKeepsRest", R"("ID","d","open, key stays)", {"ID", "d", "open, key stays"}},
        ReadCase{"CarriageReturnIsBlank", "\"A\"\r", {"A"}},
        ReadCase{"EightBitBytesKept", "\"\xE9t\xE9\",\"\xFF\"", {"\xE9t\xE9", "\xFF"}}, ReadCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WritingRules, QuotesEveryFieldAndDoublesQuotes) {
    // The last field, two quotes, is doubled to four and then wrapped, giving six quote characters
    // in all.
    RegistrationItem item{"ID 1", "", "K\"Q", "a,b", "", "\"\""};
    EXPECT_EQ(corv::FormatRegistrationLine(item), R"("ID 1","","K""Q","a,b","","""""")");
    EXPECT_EQ(corv::FormatRegistrationLine(RegistrationItem{}), R"("","","","","","")");
}

TEST(WritingRules, WrittenLineReadsBackUnchanged) {
    const std::vector<RegistrationItem> items = {
        {"A", "01/01/2026", "K", "I", "e@x", "note, with \"quotes\" and  blanks "},
        {"", "", "", "", "", ""},
        {" lead", "trail ", "\t", ",", "\"", "\xC3\xA9\xFF"},
    };
    // Needs RegistrationItem equality; the third item holds blanks, a tab, a comma, a quote and
    // eight-bit bytes, all of which the quoting must keep.
    for (const auto& item : items) EXPECT_EQ(corv::ParseRegistrationLine(corv::FormatRegistrationLine(item)), item);
}

TEST(BlankLines, OnlyCharactersUpToBlankCount) {
    EXPECT_TRUE(corv::IsBlankLine(""));
    EXPECT_TRUE(corv::IsBlankLine(" \t\r"));
    // A comma or a quote makes a line non-blank even though it holds no field text.
    EXPECT_FALSE(corv::IsBlankLine(" ,"));
    EXPECT_FALSE(corv::IsBlankLine("\"\""));
}

}  // namespace
