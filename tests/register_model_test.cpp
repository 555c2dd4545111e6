#include "register/register_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "register/register_error.h"
#include "temp_dir.h"
#include "test_system.h"

using corv::RegisterModel;
using corv::RegisterText;
using corv::RegistrationItem;
using corv::test::ReadBytes;
using corv::test::TempDir;
using corv::test::WriteBytes;

namespace {

RegisterModel Filled(const std::string& bytes) {
    RegisterModel model;
    model.Fill(RegisterText::FromBytes(bytes));
    return model;
}

TEST(RegisterText, SplitsLinesWithoutAnExtraOneForTheFinalLineEnd) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases) {
        const RegisterText text = RegisterText::FromBytes(c.bytes);
        ASSERT_EQ(text.LineCount(), c.lines.size()) << c.bytes;
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(text.Line(i), c.lines[i]);
    }
}

TEST(RegisterText, MissingFileIsEmptyAndUnreadableFileThrows) {
    TempDir dir;
    EXPECT_TRUE(RegisterText::Load(dir / "none.csv").Empty());

    // A FIFO would block a reader for ever; on Windows, a file that another
    // program holds without sharing cannot be opened.
    const std::string fifo = dir / "fifo.csv";
    corv::test::UnreadableFile unreadable(fifo);
    ASSERT_TRUE(unreadable.Made());
    std::vector<std::string> paths{fifo};
#ifndef _WIN32
    // A socket exists but can be opened by nobody, not even root.
    const std::string socketPath = dir / "locked.csv";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    paths.push_back(socketPath);
#endif
    for (const std::string& path : paths) {
        try {
            RegisterText::Load(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const corv::RegisterError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
#ifndef _WIN32
    ::close(fd);
#endif
}

TEST(RegisterModel, FillSkipsBlankLinesAndKeepsEverythingAfterThem) {
    const RegisterModel model = Filled(
        "\"A\",\"d\",\"k\",\"i\",\"e\",\"n\"\r\n"
        "\r\n"
        "   \r\n"
        "\"B\",\"unclosed\r\n"
        "C\r\n");
    ASSERT_EQ(model.Size(), 3u);
    EXPECT_EQ(model.Item(0), (RegistrationItem{"A", "d", "k", "i", "e", "n"}));
    EXPECT_EQ(model.Item(1), (RegistrationItem{"B", "unclosed", "", "", "", ""}));
    EXPECT_EQ(model.Item(2), (RegistrationItem{"C", "", "", "", "", ""}));
}

TEST(RegisterModel, WritesCanonicalLinesAsReadAndOthersByTheWritingRules) {
    const std::string canonical = "\"A\",\"d\",\"K\"\"Q\",\"i\",\"e\",\"\xFF\xFE\"\r\n";
    const RegisterModel model = Filled(canonical + "B c,,x\n" + "\"C\",\"\",\"\",\"\",\"\",\"\",\"7\"\r\n");
    EXPECT_EQ(model.ToText(),
              canonical + "\"B\",\"c\",\"\",\"x\",\"\",\"\"\r\n" + "\"C\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

TEST(RegisterModel, PictureRuleAtFourteenAndFifteenCharacters) {
    RegisterModel model;
    model.Append({"A", "", std::string(14, 'K'), "", "", ""});
    model.Append({"B", "", std::string(15, 'K'), "", "", ""});
    model.Append({"C", "", std::string(13, 'K') + "\"", "", "", ""});  // a quote is one character
    model.Append(
        {"D", "", std::string(7, 'K') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "", "", ""});
    EXPECT_FALSE(model.HasLongKey(0));
    EXPECT_TRUE(model.HasLongKey(1));
    EXPECT_FALSE(model.HasLongKey(2));
    EXPECT_FALSE(model.HasLongKey(3));
    model.Append({"E", "", std::string(14, 'K') + "\"", "", "", ""});
    model.Append({"F", "", std::string(7, 'K') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "",
                  "", ""});
    EXPECT_TRUE(model.HasLongKey(4));
    EXPECT_TRUE(model.HasLongKey(5));
    const RegisterModel loaded = Filled("A,d," + std::string(15, 'k') + "\r\n");
    EXPECT_TRUE(loaded.HasLongKey(0));
}

TEST(RegisterModel, FindByPrefixOrWholeIgnoringCase) {
    const RegisterModel model = Filled(
        "\"XAB\",\"\",\"\",\"\",\"\",\"\"\r\n"
        "\"abcdefghij\",\"\",\"\",\"\",\"\",\"\"\r\n"
        "\"AB\",\"\",\"\",\"\",\"\",\"\"\r\n"
        "AB\"\"C,x\r\n"
        "\"Q\"\"Z\",\"\",\"\",\"\",\"\",\"\"\r\n"
        "\"ab\",\"\",\"\",\"\",\"\",\"\"\r\n");
    struct Case {
        std::string text;
        bool whole;
        std::optional<size_t> row;
    };
    const std::vector<Case> cases = {
        {"AB", false, 1},        {"ab", true, 2},   {"ABCDEFGHIJ", true, 1},   {"ABCDEFGHIJK", false, {}},
        {"abcdefghi", false, 1}, {"XA", false, 0},  {"AB\"\"C", true, 3},      {"q\"z", true, 4},
        {"", false, 0},          {"ZZ", false, {}}, {"ABCDEFGHIX", false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(model.Find(c.text, c.whole), c.row) << c.text << " " << c.whole;
}

// Registers made by Windows tools: accented letters in one byte each.
TEST(RegisterModel, AWindows1252RegisterFindsAccentedIdsAndCountsBytesAsCharacters) {
    RegisterModel model = Filled(
        "\"ZO\xEB\",\"\",\"\",\"\",\"\",\"caf\xE9\"\r\n"
        "\"\xE9LODIE-12345\",\"\",\"KEYKEYKEYKEYK\xE9\xE9\",\"\",\"\",\"\"\r\n"
        "\"\xFFVES\",\"\",\"\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(model.TextEncoding(), corv::Encoding::CodePage);
    EXPECT_EQ(model.Find("zo\xEB", true), 0u);
    EXPECT_EQ(model.Find("ZO\xCB", true), 0u);
    EXPECT_EQ(model.Find("\xC9LODIE", false), 1u);
    EXPECT_EQ(model.Find("\x9FVES", true), 2u);  // Ÿ finds ÿ
    EXPECT_TRUE(model.HasLongKey(1));            // 15 bytes are 15 characters
    // Rows that are not edited are written back byte for byte.
    model.Append({"NEW", "", "", "", "", "cr\xE8me"});
    EXPECT_EQ(model.ToText().rfind("\"ZO\xEB\",\"\",\"\",\"\",\"\",\"caf\xE9\"\r\n\"\xE9LODIE-12345\",", 0), 0u);

    const RegisterModel utf8 = Filled("\"\xC3\xA9LODIE\",\"\",\"KEYKEYKEYKEY\xC3\xA9\xC3\xA9\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(utf8.TextEncoding(), corv::Encoding::Utf8);
    EXPECT_EQ(utf8.Find("\xC3\x89L", false), 0u);
    EXPECT_FALSE(utf8.HasLongKey(0));  // 14 characters in 16 bytes
}

TEST(RegisterModel, ALineBreakInAFieldIsRefusedAndNothingChanges) {
    RegisterModel model = Filled("\"A\",\"\",\"\",\"\",\"\",\"\"\r\n");
    const std::string before = model.ToText();
    for (const std::string& note : {std::string("two\nlines"), std::string("two\rlines"), std::string("a\r\nb")}) {
        EXPECT_THROW(model.Append({"B", "", "", "", "", note}), corv::RegisterError) << note;
        EXPECT_THROW(model.Update(0, {"A", "", "", "", note, ""}), corv::RegisterError) << note;
    }
    EXPECT_EQ(model.Size(), 1u);
    EXPECT_EQ(model.ToText(), before);
}

TEST(RegisterModel, AppendUpdateEraseKeepOrder) {
    RegisterModel model = Filled("\"A\"\r\n\"B\"\r\n\"C\"\r\n\"D\"\r\n");
    model.Update(1, {"b2", "today", "", "", "", ""});
    model.Append({"E", "", "", "", "", ""});
    model.Erase({3, 0, 3});
    ASSERT_EQ(model.Size(), 3u);
    EXPECT_EQ(model.Field(0, 0), "b2");
    EXPECT_EQ(model.Field(0, 1), "today");
    EXPECT_EQ(model.Field(1, 0), "C");
    EXPECT_EQ(model.Field(2, 0), "E");
    EXPECT_EQ(model.Find("B2", true), 0u);
}

// The file's mode (its attributes on Windows) stays what its owner made it.
TEST(RegisterModel, SaveReplacesTheFileWholeKeepingItsMode) {
    TempDir dir;
    const std::string path = dir / "REGLIST.CSV";
    WriteBytes(path, "\"A\",\"\",\"\",\"\",\"\",\"\"\r\n");
#ifdef _WIN32
    ASSERT_TRUE(::SetFileAttributesW(corv::win::Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
#else
    ::chmod(path.c_str(), 0640);
#endif
    RegisterModel model;
    model.Fill(RegisterText::Load(path));
    model.Append({"B", "x", "", "", "", ""});
    model.Save(path);
    EXPECT_EQ(ReadBytes(path), "\"A\",\"\",\"\",\"\",\"\",\"\"\r\n\"B\",\"x\",\"\",\"\",\"\",\"\"\r\n");
#ifdef _WIN32
    EXPECT_EQ(::GetFileAttributesW(corv::win::Wide(path).c_str()),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
#else
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
    // Nothing but the register is left in the folder: the writers' lock goes with the write.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"REGLIST.CSV"}));
}

TEST(RegisterModel, EmptyRegisterIsAnEmptyFile) {
    TempDir dir;
    RegisterModel model = Filled("\"A\"\r\n");
    model.Erase({0});
    model.Save(dir / "r.csv");
    EXPECT_EQ(ReadBytes(dir / "r.csv"), "");
}

TEST(RegisterModel, FailedWriteKeepsTheChangeForTheNextWrite) {
    TempDir dir;
    RegisterModel model = Filled("\"A\"\r\n");
    model.Append({"B", "", "", "", "", ""});
    const std::string bad = dir / "no-such-folder/REGLIST.CSV";
    try {
        model.Save(bad);
        ADD_FAILURE() << "no error";
    } catch (const corv::RegisterError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + bad);
    }
    ASSERT_EQ(model.Size(), 2u);
    model.Save(dir / "good.csv");
    EXPECT_EQ(ReadBytes(dir / "good.csv"), "\"A\",\"\",\"\",\"\",\"\",\"\"\r\n\"B\",\"\",\"\",\"\",\"\",\"\"\r\n");
}

#ifndef _WIN32  // symbolic links need a privilege on Windows
TEST(RegisterModel, SaveThroughASymbolicLinkKeepsTheLink) {
    TempDir dir;
    WriteBytes(dir / "real.csv", "");
    std::filesystem::create_symlink(dir / "real.csv", dir / "link.csv");
    Filled("\"A\"\r\n").Save(dir / "link.csv");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
    EXPECT_EQ(ReadBytes(dir / "real.csv"), "\"A\",\"\",\"\",\"\",\"\",\"\"\r\n");
}
#endif

}  // namespace

namespace {

// Rows made by several threads are the rows one thread makes: the same lines,
// IDs, pictures and finds, whatever falls on the borders between the parts,
// and whether the lines were listed first or found in the bytes.
// What a list shows of a field: its first bytes, never a character cut in
// two; a short field whole.
TEST(RegisterModel, TheStartOfAFieldIsCutBeforeACharacterItWouldSplit) {
    struct Case {
        std::string note;
        size_t maxBytes;
        std::string shown;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"ab", 4, "ab"},
        {"abc\xC3\xA9", 4, "abc"},                          // é would be cut in two
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},                    // é ends at the cut
        {"a\xE2\x82\xAC\xE2\x82\xAC", 5, "a\xE2\x82\xAC"},  // the second € would be cut
        {"\xF0\x9F\x98\x80x", 3, ""},                       // a four-byte character
        {"a\"bc", 3, "a\"b"},                               // written doubled, counted once
    };
    for (const Case& c : cases) {
        std::string quoted;
        for (char ch : c.note) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        const RegisterModel model = Filled("\"ID\",\"d\",\"K\",\"I\",\"m\",\"" + quoted + "\"\r\n");
        const RegistrationItem start = model.ItemStart(0, c.maxBytes);
        EXPECT_EQ(start.Note, c.shown) << c.note;
        EXPECT_EQ(start.RegID, "ID");
        EXPECT_EQ(model.Item(0).Note, c.note);  // the row itself keeps every byte
    }
    // In a code page every byte is a character: nothing is left out.
    const RegisterModel codePage = Filled("\"ID\",\"d\",\"K\",\"I\",\"m\",\"abc\xE9\xE9\"\r\n");
    EXPECT_EQ(codePage.ItemStart(0, 4).Note, "abc\xE9");
}

TEST(RegisterModel, FillInPartsGivesTheRowsOfAPlainFill) {
    const std::string line = "\"ID\",\"01/02/2026\",\"KEY-0123456789AB\",\"Standard\",\"\",\"n\"\r\n";
    std::string many;
    for (int i = 0; i < 50; ++i) many += "\"R" + std::to_string(i) + "\",\"d\",\"K\",\"S\",\"\",\"\"\r\n";
    const std::vector<std::string> registers = {
        "",
        line,
        line.substr(0, line.size() - 2),                    // no final line end
        "\r\n\r\n" + line + "   \r\n\r\n" + line + "\r\n",  // blank lines around and between
        line + line + line + line,                          // a line end at every border
        line + "\"UNCLOSED,\"x\r\n" + line + "\"ALSO\r\n",  // unclosed quotes at the borders
        "A B C D E F\nG,H\n" + line,                        // hand-written lines
        many,
        many + "\"\xC9T\xC9\",\"d\",\"K\",\"S\",\"\",\"\"\r\n",                 // Windows-1252, only in the last part
        "\"\xC3\x89T\",\"d\",\"\xC3\x89\xC3\x89\",\"S\",\"\",\"\"\r\n" + many,  // UTF-8, only in the first
        many + "\"\xC3\n\x89\",\"d\",\"K\",\"S\",\"\",\"\"\n" + many,           // a sequence cut by a line end
        "\n\n\x0B\x8A\n\x0A\x8A\x0B\n\x09\x0B\n" + line +
            "\x0A\x0A\x0A\x0A\x0A\x0A\x0A\x0A\x0A",  // bytes next to a line end's
    };
    for (size_t r = 0; r < registers.size(); ++r) {
        const RegisterText text = RegisterText::FromBytes(registers[r]);
        RegisterModel plain;
        plain.Fill(text, 1);
        for (const bool fromBytes : {false, true})
            for (unsigned parts : {1u, 2u, 3u, 4u, 7u, 64u}) {
                SCOPED_TRACE("register " + std::to_string(r) + ", " + std::to_string(parts) + " parts" +
                             (fromBytes ? ", lines found in the bytes" : ""));
                RegisterModel split;
                if (fromBytes)
                    split.Fill(text.Bytes(), parts);
                else
                    split.Fill(text, parts);
                ASSERT_EQ(split.Size(), plain.Size());
                EXPECT_EQ(split.TextEncoding(), text.TextEncoding());  // as found over the whole text at once
                EXPECT_EQ(split.ToText(), plain.ToText());
                for (size_t row = 0; row < plain.Size(); ++row) {
                    EXPECT_EQ(split.Field(row, 0), plain.Field(row, 0));
                    EXPECT_EQ(split.HasLongKey(row), plain.HasLongKey(row));
                    EXPECT_EQ(split.WrittenLine(row), plain.WrittenLine(row));
                }
                for (const char* wanted : {"R4", "ID", "UNC", "A", "G", "ZZ"})
                    EXPECT_EQ(split.Find(wanted, false), plain.Find(wanted, false)) << wanted;
            }
    }
}

// Filled in parts, the rows are there at once and their facts come on other
// threads: the model may be moved, filled over, replaced or dropped meanwhile.
TEST(RegisterModel, RowsWhoseFactsAreStillTakenCanBeMovedReplacedAndDropped) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "\"ID" + std::to_string(i) + "\",\"d\",\"" + std::string(10 + i % 10, 'K') + "\",\"S\",\"\",\"\"\r\n";
    const RegisterText text = RegisterText::FromBytes(bytes);
    RegisterModel plain;
    plain.Fill(text, 1);
    auto check = [&](const RegisterModel& model) {
        ASSERT_EQ(model.Size(), plain.Size());
        for (size_t row : {size_t{0}, size_t{5}, size_t{199999}})
            EXPECT_EQ(model.HasLongKey(row), plain.HasLongKey(row));
        EXPECT_EQ(model.Find("id19999", true), std::optional<size_t>(19999));
        EXPECT_EQ(model.ToText(), plain.ToText());
    };
    {
        RegisterModel filling;
        filling.Fill(text, 4);
        RegisterModel moved(std::move(filling));  // the step goes with the rows
        check(moved);
    }
    {
        RegisterModel first, second;
        first.Fill(text, 4);
        second.Fill(text, 3);
        first = std::move(second);  // the rows replaced while both steps run
        check(first);
        first.Fill(text, 2);  // filled over while its step runs
        first.Fill(text, 2);
        check(first);
    }
    {
        RegisterModel dropped;
        dropped.Fill(text, 4);  // dropped while its step runs
    }
    RegisterModel edited;
    edited.Fill(text, 4);
    edited.Append({"NEW", "d", "K", "S", "", ""});  // a change waits for the step first
    EXPECT_EQ(edited.Find("NEW", true), std::optional<size_t>(200000));
    EXPECT_EQ(edited.Find("ID0", true), std::optional<size_t>(0));
}

}  // namespace
