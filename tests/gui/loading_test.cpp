// The register is read while the window is shown and answers: what the
// operator sees and does meanwhile. Each reading here is held on its thread
// until the test lets it go, so that the keys surely come during it.
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/commands.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "app/option_dialog.h"
#include "gui_harness.h"
#include "register/reg_date.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

class LoadingTest : public MainWindowTest {
protected:
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    bool released = false;

    ~LoadingTest() override { Release(); }

    // A reading of path that waits for Release before it reads.
    std::shared_ptr<RegisterDocument::EarlyRead> HeldReading(const std::string& path) {
        return RegisterDocument::StartReading(path, [gate = gate] { gate.wait(); });
    }
    void Release() {
        if (!std::exchange(released, true)) release.set_value();
    }
    RegisterListView* List() const { return frame->FrameList()->ListViewList; }
    // The operator's keys, sent to the window that has the focus.
    void PressKey(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator().Char(key, modifiers);
        Pump(100);
    }
    // Options OK with another register, whose reading is held.
    void ChooseHeldRegister(const std::string& path) {
        frame->DocumentForTests().TakeEarlyRead(HeldReading(path));
        wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>([&](TFormOption* d) {
                          d->EditListFile->ChangeValue(path);
                          return wxID_OK;
                      }));
    }
    // A stored record that came from the sample row n.
    static std::string StoredLine(const std::string& id, int n) {
        const std::string number = std::to_string(n);
        return "\"" + id + "\",\"" + FormatRegDate(std::time(nullptr), '/') + "\",\"KEY-" + number +
               "\",\"Professional\",\"user" + number + "@example.com\",\"note " + number + "\"\r\n";
    }
};

TEST_F(LoadingTest, FindTypedDuringALoadFindsARowNearTheEndOnceTheRowsAreIn) {
    WriteRegister(SampleRegister(20000));
    StartReading(HeldReading(DefaultRegister()));
    Pump(100);
    // The window is up and tells the reading; the first screenful shows at
    // once, the rest comes when it is read.
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->RegisterLoading());
    EXPECT_EQ(StatusText(0), " Registration List: loading 0%");
    EXPECT_EQ(StatusText(1), "");
    // (Under Wine the reading waits for the window to be up first.)
    EXPECT_TRUE(WaitUntil([&] { return List()->GetItemCount() > 0; }, 5000));
    EXPECT_GE(List()->GetItemCount(), List()->GetCountPerPage());
    EXPECT_LT(List()->GetItemCount(), 20000);
    EXPECT_EQ(List()->GetItemText(0, 0), "ID1");

    TypeInto(frame->FrameList()->EditSearch, "id19990");
    GTestModalHook noBox(__FILE__, __LINE__, "Find during a load");
    PressKey(WXK_RETURN);
    // Find waits for the rows (the busy pointer shows) and never says "not found"
    // for a row not read yet: a box here would fail the test.
    EXPECT_TRUE(wxIsBusy());
    EXPECT_EQ(List()->GetSelectedItemCount(), 0);
    EXPECT_EQ(frame->FrameList()->EditSearch->GetValue(), "ID19990");

    Release();
    ASSERT_TRUE(WaitUntil([&] { return List()->GetSelectedItemCount() == 1; }, 10000));
    EXPECT_FALSE(frame->RegisterLoading());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(List()->GetItemCount(), 20000);
    EXPECT_EQ(List()->FirstSelectedRow(), 19989u);
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
    EXPECT_EQ(StatusText(1), " Active item: 19990");
}

TEST_F(LoadingTest, TheCountFollowsTheReadingAndAFindForNoRowIsToldOnlyAfterIt) {
    WriteRegister(SampleRegister(40));
    StartReading(HeldReading(DefaultRegister()));
    Pump(100);
    TypeInto(frame->FrameList()->EditSearch, "NONE");
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(
        {
            PressKey(WXK_RETURN);
            EXPECT_FALSE(box->shown) << "told before the rows were read";
            Release();
            WaitUntil([&] { return box->shown; }, 10000);
        },
        ExpectBox(wxID_OK, box));
    EXPECT_EQ(box->message, "The Registration ID NONE is not found!");
    EXPECT_EQ(List()->GetItemCount(), 40);
    EXPECT_EQ(StatusText(0), " Registration List: 40 item(s)");
}

TEST_F(LoadingTest, SaveDuringAReloadWritesTheWholeNewRegisterWithTheRecord) {
    WriteRegister(SampleRegister(3));
    const std::string other = dir / "other.csv";
    WriteBytes(other, SampleRegister(500));
    Start();
    ClickRow(1);  // ID2 on the screen
    TypeInto(frame->FrameView()->EditRegID, "new1");
    ChooseHeldRegister(other);
    EXPECT_TRUE(frame->RegisterLoading());
    EXPECT_EQ(List()->GetItemCount(), 0);  // the old rows are not the register being read
    EXPECT_EQ(StatusText(0), " Registration List: loading 0%");

    frame->FrameView()->EditRegID->SetFocus();
    Pump(30);
    GTestModalHook noBox(__FILE__, __LINE__, "Save during a load");
    PressKey('s', wxMOD_CONTROL);
    EXPECT_TRUE(wxIsBusy());
    EXPECT_EQ(ReadBytes(other), SampleRegister(500));  // nothing written over the register being read
    // Said at once, where the operator (and a reader's status-bar command) reads it.
    EXPECT_EQ(StatusText(2), " Loading the register, 0%: Save waits until it is read");

    Release();
    const std::string expected = SampleRegister(500) + StoredLine("NEW1", 2);
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(other) == expected; }, 10000)) << ReadBytes(other).size();
    WaitForFileWork();
    EXPECT_EQ(List()->GetItemCount(), 501);
    EXPECT_EQ(ReadBytes(DefaultRegister()), SampleRegister(3));
    EXPECT_EQ(StatusText(2), " Stored NEW1");
}

TEST_F(LoadingTest, DeleteDuringAReloadTakesNothingFromTheNewRegister) {
    WriteRegister(SampleRegister(3));
    const std::string other = dir / "other.csv";
    WriteBytes(other, SampleRegister(50));
    Start();
    ClickRow(1);
    ChooseHeldRegister(other);
    List()->SetFocus();
    Pump(30);
    GTestModalHook noBox(__FILE__, __LINE__, "Delete during a load");
    PressKey(WXK_DELETE);
    EXPECT_EQ(StatusText(2), " Loading the register, 0%: Delete Item waits until it is read");
    frame->ProcessCommand(ID_DELETE);
    Release();
    // The rows chosen were the old register's: no question, nothing deleted.
    ASSERT_TRUE(WaitUntil([&] { return !frame->RegisterLoading(); }, 10000));
    Pump(200);
    EXPECT_FALSE(wxIsBusy());
    // The load's end is told, after the words of the commands that waited for it.
    EXPECT_EQ(StatusText(2), " Registration List read: 50 item(s)");
    EXPECT_EQ(List()->GetItemCount(), 50);
    EXPECT_EQ(ReadBytes(other), SampleRegister(50));
    EXPECT_EQ(ReadBytes(DefaultRegister()), SampleRegister(3));
}

// The window closes at once while its reading waits on a share that does not
// answer, again and again: nothing waits for the reading, which ends unwanted.
// (Under Wine the window took about two seconds to go in every run here.)
#ifdef _WIN32
constexpr auto kCloseLimit = std::chrono::seconds(3);
#else
constexpr auto kCloseLimit = std::chrono::seconds(1);
#endif
// A reading that moves nothing for the stall limit (a share whose server
// stopped) is told as not answering, the window answering all along; the
// register is looked for again, and its rows come in once the disk answers.
TEST_F(LoadingTest, AReadingThatMovesNothingIsToldAsNotAnsweringAndItsRowsComeWhenItAnswers) {
    WriteRegister(SampleRegister(3));
    auto box = std::make_shared<ShownBox>();
    const auto start = [&] {
        StartReading(HeldReading(DefaultRegister()));
        frame->DocumentForTests().SetDeadline(std::chrono::milliseconds(500));
        WaitUntil([&] { return box->shown; }, 10000);
    };
    wxTEST_DIALOG(start(), ExpectBox(wxID_OK, box));
    EXPECT_EQ(box->message, "Cannot open file " + (dir / "LOG/REGLIST.CSV") +
                                ".\nThe disk or the shared folder that holds it does not answer; nothing was read.");
    EXPECT_FALSE(frame->RegisterLoading());
    EXPECT_EQ(List()->GetItemCount(), 0);
    Release();
    EXPECT_TRUE(WaitUntil([&] { return List()->GetItemCount() == 3; }, 10000));
    EXPECT_EQ(List()->GetItemText(2, 0), "ID3");
}

TEST_F(LoadingTest, ClosingDuringALoadEndsCleanly) {
    WriteRegister(SampleRegister(1000));
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        std::promise<void> hold;
        StartReading(RegisterDocument::StartReading(DefaultRegister(),
                                                    [gate = hold.get_future().share()] { gate.wait(); }));
        Pump(50);
        TypeInto(frame->FrameList()->EditSearch, "ID999");
        PressKey(WXK_RETURN);  // a Find waiting for the rows goes with the window
        bool destroyed = false;
        frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == frame) destroyed = true;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(frame->Close());
        EXPECT_TRUE(WaitUntil([&] { return destroyed; }, 2000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, kCloseLimit);
        frame = nullptr;
        EXPECT_FALSE(wxIsBusy());
        hold.set_value();  // the reading ends on its own thread, unwanted
    }
    Pump(300);
    EXPECT_EQ(ReadBytes(DefaultRegister()), SampleRegister(1000));
}

// Keys pressed while a store waits for the disk act once each, in the order
// pressed, once it is done: a Find, then a second Save (which now asks to
// overwrite the record the first one stored), then Delete.
TEST_F(LoadingTest, KeysPressedDuringAStoreActOnceInOrder) {
    WriteRegister(SampleRegister(5));
    Start();
    ClickRow(1);  // ID2 on the screen
    TypeInto(frame->FrameView()->EditRegID, "new1");
    TypeInto(frame->FrameList()->EditSearch, "id4");
    std::atomic<bool> letGo{false};
    frame->DocumentForTests().duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::WhileWriting)
            while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    frame->FrameView()->EditRegID->SetFocus();
    Pump(30);
    std::vector<wxString> asked;
    wxTEST_DIALOG(
        {
            PressKey('s', wxMOD_CONTROL);  // the store begins and waits
            EXPECT_EQ(frame->Document().CurrentState(), RegisterDocument::State::Storing);
            frame->FrameList()->EditSearch->SetFocus();
            Pump(30);
            PressKey(WXK_RETURN);          // Find
            PressKey('s', wxMOD_CONTROL);  // Save again
            frame->FrameList()->ListViewList->SetFocus();
            Pump(30);
            EXPECT_TRUE(wxIsBusy());
            EXPECT_EQ(ReadBytes(DefaultRegister()), SampleRegister(5));
            EXPECT_EQ(List()->GetSelectedItemCount(), 1);  // Find waits for the store
            letGo = true;
            WaitForFileWork();
        },
        ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
            asked.push_back(box->GetMessage());
            return wxID_YES;
        }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "The Registration ID NEW1 already exists in Registration List.\n\nDo you want to overwrite it?");
    EXPECT_EQ(ReadBytes(DefaultRegister()), SampleRegister(5) + StoredLine("NEW1", 2));
    EXPECT_EQ(List()->GetItemCount(), 6);
    EXPECT_TRUE(List()->GetItemState(3, wxLIST_STATE_SELECTED));  // ID4, found after the first store
    EXPECT_EQ(List()->GetSelectedItemCount(), 2);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(StatusText(2), " Stored NEW1");
    frame->DocumentForTests().duringReplace = nullptr;
}

// Delete pressed while a store waits asks its question once the store is
// done, and removes the row it was pressed for.
TEST_F(LoadingTest, DeletePressedDuringAStoreAsksAfterItAndRemovesTheRow) {
    WriteRegister(SampleRegister(5));
    Start();
    ClickRow(3);  // ID4 selected and on the screen, stored as NEW1
    TypeInto(frame->FrameView()->EditRegID, "new1");
    std::atomic<bool> letGo{false};
    frame->DocumentForTests().duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::WhileWriting)
            while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    int questions = 0;
    wxTEST_DIALOG(
        {
            frame->ProcessCommand(ID_SAVE);
            List()->SetFocus();
            Pump(30);
            PressKey(WXK_DELETE);
            EXPECT_EQ(questions, 0) << "asked before the store was done";
            letGo = true;
            WaitForFileWork();
        },
        ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
            ++questions;
            EXPECT_EQ(box->GetMessage(), "Do you want to delete this Registration item?");
            return wxID_YES;
        }));
    EXPECT_EQ(questions, 1);
    // Rows 1-3 and 5 of the sample, then the stored record.
    std::string expected = SampleRegister(5);
    const size_t fourth = expected.find("\"ID4\"");
    expected.erase(fourth, expected.find("\r\n", fourth) + 2 - fourth);
    EXPECT_EQ(ReadBytes(DefaultRegister()), expected + StoredLine("NEW1", 4));
    EXPECT_EQ(List()->GetItemCount(), 5);
    frame->DocumentForTests().duringReplace = nullptr;
}

// A register of one huge line opens as any other: the list shows the start of
// each field, and the line goes back into the file whole when another row is stored.
TEST_F(LoadingTest, AHugeLineShowsTheStartOfEachFieldAndIsKeptWhole) {
    const std::string huge(30u << 20, 'x');
    const std::string register_ = "\"BIG\",\"d\",\"K\",\"Standard\",\"m\",\"" + huge + "\"\r\n" + SampleRegister(2);
    WriteRegister(register_);
    Start();
    ASSERT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(List()->GetItemText(0, 0), "BIG");
    // (The system's own list hands out less of a cell than it was given.)
    const wxString shown = List()->GetItemText(0, 5);
    EXPECT_GE(shown.length(), 200u);
    EXPECT_LE(shown.length(), RegisterListView::kShownBytes);
    EXPECT_EQ(shown, wxString(shown.length(), 'x'));
    // Painting it again is cheap: the window answers a click at once.
    ClickRow(2);
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "ID2");
    TypeInto(frame->FrameView()->EditRegID, "id9");
    Command(ID_SAVE);
    EXPECT_EQ(ReadBytes(DefaultRegister()), register_ + StoredLine("ID9", 2));
}

}  // namespace
}  // namespace corv::test
