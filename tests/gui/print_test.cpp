// Printing the register file through the toolkit's real print job: GTK's own
// print-to-file printer writes a PDF, which is read back with poppler.
#include <wx/printdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <chrono>
#include <atomic>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "app/frame_list.h"
#include "gui_harness.h"
#include "process_harness.h"
#include "register/register_text.h"
#include "register/ui/register_printout.h"

namespace corv::test {
namespace {

std::string WithoutBlanks(std::string text) {
    std::erase_if(text, [](unsigned char c) { return c <= ' '; });
    return text;
}

class PrintTest : public MainWindowTest {
protected:
    PrintTest() { dialogs.printFile = dir / "out.pdf"; }

    // Print as its menu item runs it: the register is read on its worker,
    // and the print dialog opens once the text is there.
    void PrintAndWait() {
        const int asked = dialogs.printerAsked;
        frame->ProcessCommand(ID_PRINT);
        EXPECT_TRUE(WaitUntil([&] { return dialogs.printerAsked > asked; }, 20000)) << "no print dialog";
        Pump(50);
    }

    // The printout as text, one printed line a line, pages parted by form feeds.
    std::string PrintedText(int* pages = nullptr) {
        EXPECT_TRUE(std::filesystem::exists(dialogs.printFile)) << "no PDF was written";
        std::string text = CommandOutput("pdftotext -raw '" + dialogs.printFile + "' -");
        if (pages) *pages = static_cast<int>(std::count(text.begin(), text.end(), '\f'));
        return text;
    }

    // Every line of the register, in order, with nothing lost at an edge: the
    // printed text holds them one after another once blanks and breaks are gone.
    void ExpectEveryLineInOrder(const std::string& printed, const std::string& reg) {
        const std::string all = WithoutBlanks(printed);
        size_t at = 0;
        std::istringstream lines(reg);
        for (std::string line; std::getline(lines, line);) {
            const std::string wanted = WithoutBlanks(line);
            if (wanted.empty()) continue;
            const size_t found = all.find(wanted, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
            at = found + wanted.size();
        }
    }
};

TEST_F(PrintTest, EveryLineAsInTheFileInOrderAsLettersIn8PointText) {
    const std::string reg = SampleRegister(5) + "hand written, not quoted\r\n" +
                            "\"UTF8\",\"\",\"\",\"\",\"\",\"caf\xC3\xA9 cr\xC3\xA8me \xC3\xBC\"\r\n";
    WriteRegister(reg);
    Start();
    PrintAndWait();
    ASSERT_EQ(dialogs.printerAsked, 1);
    int pages = 0;
    const std::string text = PrintedText(&pages);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(StatusText(2), " Printed 1 page to " + dialogs.printFile);
    ExpectEveryLineInOrder(text, reg);
    EXPECT_NE(text.find("caf\xC3\xA9 cr\xC3\xA8me \xC3\xBC"), std::string::npos) << text;

    // 8-point text: a printed line is about 8 points high, lines about 9 to 10 apart.
    const std::string boxes = CommandOutput("pdftotext -bbox '" + dialogs.printFile + "' -");
    const size_t word = boxes.find(">&quot;ID1&quot;,");
    ASSERT_NE(word, std::string::npos) << boxes.substr(0, 2000);
    const size_t tag = boxes.rfind("<word", word);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(std::sscanf(boxes.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin,
                          &yMin, &xMax, &yMax),
              4);
    EXPECT_GT(yMax - yMin, 6.0);
    EXPECT_LT(yMax - yMin, 11.0);
}

TEST_F(PrintTest, LongLinesWrapAtBlanksLongWordsStayWholeAndPagesFollow) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
    const std::string longWord(300, 'W');
    std::string reg = "\"LONG\",\"\",\"\",\"\",\"\",\"" + words + "end\"\r\n";
    reg += "\"WORD\",\"\",\"\",\"\",\"\",\"" + longWord + "Z\"\r\n";
    reg += SampleRegister(300);
    WriteRegister(reg);
    Start();
    PrintAndWait();
    int pages = 0;
    const std::string text = PrintedText(&pages);
    EXPECT_GE(pages, 3);
    // Told as many pages as the file has, where the operator reads it again.
    EXPECT_EQ(StatusText(2), wxString::Format(" Printed %d pages to %s", pages, dialogs.printFile));
    ExpectEveryLineInOrder(text, reg);

    // The long line goes on over a second printed line, broken between two words.
    const size_t first = text.find("\"LONG\"");
    ASSERT_NE(first, std::string::npos);
    const size_t lineEnd = text.find('\n', first);
    const std::string firstLine = text.substr(first, lineEnd - first);
    EXPECT_EQ(firstLine.find("end\""), std::string::npos);
    const std::string lastWord = firstLine.substr(firstLine.find_last_of(' ') + 1);
    EXPECT_EQ(lastWord.rfind("word", 0), 0u) << firstLine;

    // The word without blanks is cut only where the page ends, and no letter is lost.
    const size_t wordAt = text.find("\"WORD\"");
    ASSERT_NE(wordAt, std::string::npos);
    const std::string rest = WithoutBlanks(text.substr(wordAt));
    EXPECT_EQ(rest.find("\"WORD\",\"\",\"\",\"\",\"\",\"" + longWord + "Z\""), 0u);
    EXPECT_GT(text.find('\n', wordAt), wordAt + 20) << "the word began a line of its own";
}

TEST_F(PrintTest, CancelAMissingOrAnEmptyFilePrintNothing) {
    WriteRegister(SampleRegister(3));
    Start();
    dialogs.printerChosen = false;
    PrintAndWait();
    EXPECT_EQ(dialogs.printerAsked, 1);
    EXPECT_FALSE(std::filesystem::exists(dialogs.printFile));
    EXPECT_EQ(StatusText(2), " Printing cancelled");

    dialogs.printerChosen = true;
    std::filesystem::remove(DefaultRegister());
    PrintAndWait();  // a message here would fail the test
    EXPECT_EQ(dialogs.printerAsked, 2);
    EXPECT_FALSE(std::filesystem::exists(dialogs.printFile));

    WriteRegister("");
    PrintAndWait();
    EXPECT_EQ(dialogs.printerAsked, 3);
    EXPECT_FALSE(std::filesystem::exists(dialogs.printFile));
}

// (Started on it: no reading again of a changed file comes to say its words after.)
TEST_F(PrintTest, AnEmptyRegisterIsToldAsNothingToPrint) {
    WriteRegister("");
    Start();
    PrintAndWait();
    EXPECT_FALSE(std::filesystem::exists(dialogs.printFile));
    EXPECT_EQ(StatusText(2), " Nothing to print: the register has no lines");
}

// The system's own print dialog, caught by the modal hook before GTK shows it:
// it is offered every page, and the register is not read before its OK.
TEST_F(PrintTest, TheDialogComesFirstAndOffersEveryPage) {
    WriteRegister(SampleRegister(3));
    Start();
    const auto system = MakeSystemDialogs();
    int reads = 0;
    RegisterPrintout printout(
        [&] {
            ++reads;
            return RegisterText::Load(DefaultRegister());
        },
        [] {});
    wxPrintDialogData data;
    bool allPages = false;
    int minPage = -1;
    wxTEST_DIALOG(EXPECT_FALSE(system->Print(frame, data, printout)),
                  ExpectDialog<wxPrintDialogBase>([&](wxPrintDialogBase* dialog) {
                      allPages = dialog->GetPrintDialogData().GetAllPages();
                      minPage = dialog->GetPrintDialogData().GetMinPage();
                      return wxID_CANCEL;
                  }));
    EXPECT_TRUE(allPages);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(reads, 0);
}

// The register is read for a printout on its worker. While the worker is
// held by a share that stopped answering (a look under way), Print leaves the
// window answering, Esc stops the reading, and the window closes at once.
TEST_F(PrintTest, PrintWhileTheDiskDoesNotAnswerLeavesTheWindowAnsweringAndClosing) {
    WriteRegister(SampleRegister(3));
    Start();
    RegisterDocument& document = frame->DocumentForTests();
    // A gate shared with the look, which outlives the window.
    auto release = std::make_shared<std::promise<void>>();
    auto held = std::make_shared<std::atomic<bool>>(false);
    document.duringLook = [opened = release->get_future().share(), held] {
        *held = true;
        opened.wait();
    };
    frame->FollowRegisterFile();
    ASSERT_TRUE(WaitUntil([&] { return held->load(); }, 10000));

    frame->ProcessCommand(ID_PRINT);  // returns at once
    EXPECT_TRUE(document.ReadingText());
    auto* search = frame->FrameList()->EditSearch;
    TypeInto(search, "ID2");
    EXPECT_EQ(search->GetValue(), "ID2");
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !document.ReadingText(); }, 5000));
    EXPECT_EQ(StatusText(2), " Printing cancelled");

    frame->ProcessCommand(ID_PRINT);
    EXPECT_TRUE(document.ReadingText());
    bool destroyed = false;
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == frame) destroyed = true;
    });
    EXPECT_TRUE(frame->Close());  // nothing waits for the held read: the window goes
    EXPECT_TRUE(WaitUntil([&] { return destroyed; }, 5000));
    frame = nullptr;
    EXPECT_EQ(dialogs.printerAsked, 0);
    release->set_value();
    Pump(200);  // the look's and the reading's late outcomes go nowhere
    EXPECT_EQ(dialogs.printerAsked, 0);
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
