// The register's 8-bit encodings: detection, decoding and encoding, capitals.
#include <gtest/gtest.h>

#include "register/text_encoding.h"

namespace corv {
namespace {

TEST(TextEncoding, ValidUtf8IsUtf8AndAnythingElseWindows1252) {
    struct Case {
        std::string bytes;
        Encoding expected;
    };
    // Empty input counts as UTF-8; the cases after "café" each break one strict UTF-8 rule and
    // fall back to the code page.
    const std::vector<Case> cases = {
        {"", Encoding::Utf8},
        {"plain ASCII, a long run of it to pass the eight-byte path\r\n", Encoding::Utf8},
        {"caf\xC3\xA9", Encoding::Utf8},
        {"caf\xE9 cr\xE8me", Encoding::CodePage},
        {"\xC3", Encoding::CodePage},              // cut sequence
        {"\xC0\xAF", Encoding::CodePage},          // overlong
        {"\xED\xA0\x80", Encoding::CodePage},      // surrogate
        {"\xF4\x90\x80\x80", Encoding::CodePage},  // past U+10FFFF
        {"\xE2\x82\xAC and \xF0\x9F\x98\x80", Encoding::Utf8},
    };
    // The bytes are printed with a failure so it is clear which case it was.
    for (const auto& c : cases) EXPECT_EQ(DetectEncoding(c.bytes), c.expected) << c.bytes;
}

TEST(TextEncoding, DecodeAndEncodeRoundTripEveryByte) {
    std::string all;
    // Bytes 1 to 255 are not valid UTF-8 from 0x80 on, so the Utf8 pass only holds if Decode keeps
    // such bytes in a form Encode turns back into the same bytes.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (Encoding e : {Encoding::Utf8, Encoding::CodePage}) {
        const auto back = Encode(Decode(all, e), e);
        ASSERT_TRUE(back) << EncodingName(e);
        EXPECT_EQ(*back, all) << EncodingName(e);
    }
    // In the code page, 0x80 and 0x9C are the euro sign and œ, not control characters.
    EXPECT_EQ(Decode("\x80\xE9\x9C", Encoding::CodePage), U"\u20AC\u00E9\u0153");
    EXPECT_EQ(Decode("\xC3\xA9", Encoding::Utf8), U"\u00E9");
}

TEST(TextEncoding, TypedTextTheEncodingCannotHoldIsRefused) {
    EXPECT_EQ(Encode(U"\u00E9", Encoding::CodePage), std::string("\xE9"));
    EXPECT_EQ(Encode(U"\u20AC", Encoding::CodePage), std::string("\x80"));
    EXPECT_EQ(Encode(U"\u00E9", Encoding::Utf8), std::string("\xC3\xA9"));
    // Encode gives no value when a character has no byte; FirstUnencodable names the first such
    // one.
    EXPECT_FALSE(Encode(U"\u0416", Encoding::CodePage));  // Cyrillic
    EXPECT_EQ(FirstUnencodable(U"ab\u0416c", Encoding::CodePage), U'\u0416');
    EXPECT_EQ(Encode(U"\u0416", Encoding::Utf8), std::string("\xD0\x96"));
}

TEST(TextEncoding, CapitalsOfLatinLettersKeepTheirLength) {
    struct Case {
        std::string bytes;
        Encoding encoding;
        std::string upper;
    };
    const std::vector<Case> cases = {
        {"abc12", Encoding::Utf8, "ABC12"},
        {"caf\xC3\xA9 \xC3\xBF", Encoding::Utf8, "CAF\xC3\x89 \xC5\xB8"},  // ÿ becomes Ÿ: another first byte
        {"\xC5\x93\xC4\x8D", Encoding::Utf8, "\xC5\x92\xC4\x8C"},          // œ č
        {"caf\xE9 \xFF \x9C \x9A", Encoding::CodePage, "CAF\xC9 \x9F \x8C \x8A"},
        {"\xF7\xDF", Encoding::CodePage, "\xF7\xDF"},  // ÷ and ß stay
        {"\xC3", Encoding::Utf8, "\xC3"},              // a cut sequence stays
    };
    for (const auto& c : cases) {
        const std::string upper = FoldToUpper(c.bytes, c.encoding);
        EXPECT_EQ(upper, c.upper) << c.bytes;
        // Folding to capitals never changes the byte length.
        EXPECT_EQ(upper.size(), c.bytes.size());
    }
    EXPECT_EQ(UpperLetter(U'\u0131'), U'\u0131');  // dotless i has no capital of its own here
    EXPECT_EQ(UpperLetter(U'\u013E'), U'\u013D');  // ľ
}

TEST(TextEncoding, CharactersAreCountedInTheRegistersEncoding) {
    EXPECT_EQ(CharacterCount("ABCDEFGHIJKLMN", Encoding::Utf8), 14u);
    EXPECT_EQ(CharacterCount("\xC3\xA9\xC3\xA9", Encoding::Utf8), 2u);
    // The same four bytes count as two characters in UTF-8 and four in the code page.
    EXPECT_EQ(CharacterCount("\xC3\xA9\xC3\xA9", Encoding::CodePage), 4u);
}

}  // namespace
}  // namespace corv
