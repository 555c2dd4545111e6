// Printing the register file: rendered to PostScript and read back as text.
#include <cstdlib>

#include "app/commands.h"
#include "gui_harness.h"
#include "register/ui/register_printout.h"

namespace corv::test {
namespace {

class PrintTest : public MainWindowTest {
protected:
    PrintTest() { dialogs.printFile = dir / "out.ps"; }

    // The printout as text, and its page count, through ghostscript and poppler.
    std::string PrintedText(int* pages = nullptr) {
        const std::string pdf = dir / "out.pdf", txt = dir / "out.txt";
        EXPECT_EQ(std::system(("ps2pdf '" + dialogs.printFile + "' '" + pdf + "'").c_str()), 0);
        EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
        std::string text = ReadBytes(txt);
        // The PostScript font prints "-" as the minus sign.
        for (size_t at; (at = text.find("\xE2\x88\x92")) != std::string::npos;) text.replace(at, 3, "-");
        if (pages) *pages = static_cast<int>(std::count(text.begin(), text.end(), '\f'));
        return text;
    }
};

TEST_F(PrintTest, EveryLineAsInTheFileInOrder) {
    WriteRegister(SampleRegister(5) + "hand written, not quoted\r\n");
    Start();
    frame->ProcessCommand(ID_PRINT);
    ASSERT_EQ(dialogs.printed, 1);
    int pages = 0;
    const std::string text = PrintedText(&pages);
    EXPECT_EQ(pages, 1);
    size_t at = 0;
    const std::string all = SampleRegister(5);
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find("\r\n", start);
        const std::string line = all.substr(start, end - start);
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
        start = end + 2;
    }
    EXPECT_NE(text.find("hand written, not quoted", at), std::string::npos);
}

TEST_F(PrintTest, LongLineWrapsAtABlankAndALongRegisterTakesSeveralPages) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    std::string rows = "\"LONG\",\"\",\"\",\"\",\"\",\"" + words + "end\"\r\n";
    rows += SampleRegister(300);
    WriteRegister(rows);
    Start();
    frame->ProcessCommand(ID_PRINT);
    int pages = 0;
    const std::string text = PrintedText(&pages);
    EXPECT_GE(pages, 3);
    // The long line goes on over a second printed line, broken between two words.
    const size_t first = text.find("\"LONG\"");
    ASSERT_NE(first, std::string::npos);
    const size_t lineEnd = text.find('\n', first);
    const std::string firstLine = text.substr(first, lineEnd - first);
    EXPECT_EQ(firstLine.find("end\""), std::string::npos);
    const std::string lastWord = firstLine.substr(firstLine.find_last_of(' ') + 1);
    EXPECT_EQ(lastWord.rfind("word", 0), 0u) << firstLine;
    EXPECT_NE(text.find("end\"", lineEnd), std::string::npos);
    EXPECT_NE(text.find("\"ID300\""), std::string::npos);
}

TEST_F(PrintTest, CancelOrAMissingFilePrintsNothing) {
    WriteRegister(SampleRegister(3));
    Start();
    dialogs.printerChosen = false;
    frame->ProcessCommand(ID_PRINT);
    EXPECT_EQ(dialogs.printerAsked, 1);
    EXPECT_EQ(dialogs.printed, 0);

    dialogs.printerChosen = true;
    std::filesystem::remove(DefaultRegister());
    frame->ProcessCommand(ID_PRINT);  // a message here would fail the test
    EXPECT_EQ(dialogs.printerAsked, 2);
    EXPECT_EQ(dialogs.printed, 0);
    EXPECT_FALSE(std::filesystem::exists(dialogs.printFile));
}

TEST(PrintWrap, BreaksAtBlanksOrInsideAWordThatDoesNotFit) {
    const auto measure = [](const wxString& s) { return static_cast<int>(s.length()); };
    struct Case {
        wxString line;
        int width;
        std::vector<wxString> pieces;
    };
    const std::vector<Case> cases = {
        {"short", 10, {"short"}},
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaaaaaaaaaaa", 5, {"aaaaa", "aaaaa", "aa"}},
        {"", 5, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(RegisterPrintout::Wrap(c.line, c.width, measure), c.pieces) << c.line;
}

}  // namespace
}  // namespace corv::test
