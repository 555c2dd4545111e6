// New, Save, Delete, Find and the enabled state, through the real commands.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "app/commands.h"
#include "gui_harness.h"
#ifdef _WIN32
#include "platform/win_text.h"
#endif
#include "register/reg_date.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

class RecordTest : public MainWindowTest {
protected:
    RegisterListView* List() const { return frame->FrameList()->ListViewList; }
    TFrameView* View() const { return frame->FrameView(); }
    std::string Today() const { return FormatRegDate(std::time(nullptr), '/'); }
    std::string Line(const std::string& id, const std::string& date, const std::string& key, const std::string& impl,
                     const std::string& mail, const std::string& note) const {
        return "\"" + id + "\",\"" + date + "\",\"" + key + "\",\"" + impl + "\",\"" + mail + "\",\"" + note + "\"\r\n";
    }
    bool Enabled(int id) const { return frame->GetMenuBar()->IsEnabled(id); }
    // The register gone/r.csv holds one row "A"; its folder is gone once the window shows it.
    // The register cannot be written once the window shows it: its folder
    // vanishes (on Windows, where the window's watch keeps the folder, the file
    // turns read-only instead) until the folder is made again.
    void StartOnARegisterWhoseFolderVanishes() {
        WriteRegister(Line("A", "d", "K", "Standard", "", ""));
        std::filesystem::create_directories(dir / "gone");
        WriteBytes(dir / "gone/r.csv", Line("A", "d", "K", "Standard", "", ""));
        WriteBytes(Bin("CORVMAN.INI"), "[RegistrationFile]\nFileName=" + (dir / "gone/r.csv") + "\n");
        Start();
#ifdef _WIN32
        ::SetFileAttributesW(win::Wide(dir / "gone/r.csv").c_str(), FILE_ATTRIBUTE_READONLY);
#else
        std::filesystem::remove_all(dir / "gone");
#endif
    }
    // The register comes back as it was (a share back on line); a register
    // that vanished is never made anew by us.
    void MakeTheFolderAgain() {
#ifdef _WIN32
        ::SetFileAttributesW(win::Wide(dir / "gone/r.csv").c_str(), FILE_ATTRIBUTE_NORMAL);
#else
        std::filesystem::create_directories(dir / "gone");
        WriteBytes(dir / "gone/r.csv", Line("A", "d", "K", "Standard", "", ""));
#endif
    }
    bool ListHasFocus() const {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == List() || focus->GetParent() == List());
    }
};

TEST_F(RecordTest, SavingAnIdThatAnotherMerelyBeginsWithAppendsWithoutAQuestion) {
    WriteRegister(Line("ABC12", "01/01/2020", "KEY", "Standard", "a@x", "n"));
    Start();
    ClickRow(0);
    TypeInto(View()->EditRegID, "abc1");  // typed letters become capitals
    EXPECT_EQ(View()->EditRegID->GetValue(), "ABC1");
    Command(ID_SAVE);  // a question here would fail the test
    ASSERT_EQ(List()->GetItemCount(), 2);
    EXPECT_EQ(ReadBytes(DefaultRegister()), Line("ABC12", "01/01/2020", "KEY", "Standard", "a@x", "n") +
                                                Line("ABC1", Today(), "KEY", "Standard", "a@x", "n"));
    // Storing neither selects the new row nor refreshes the counts.
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
    EXPECT_EQ(List()->SelectedCount(), 1u);
}

TEST_F(RecordTest, SavingAnExistingIdAsksYesReplacesInPlaceNoStoresNothing) {
    WriteRegister(Line("A", "01/01/2020", "K1", "Standard", "a@x", "old") +
                  Line("B", "01/01/2020", "K2", "Standard", "b@x", "keep"));
    Start();
    ClickRow(0);
    View()->EditNote->ChangeValue("new note");
    View()->ChoiceImplementation->SetSelection(2);
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_YES, box));
    EXPECT_EQ(box->caption, "Confirm");
    EXPECT_EQ(box->message,
              "The Registration ID A already exists in Registration List.\n\nDo you want to overwrite it?");
    EXPECT_TRUE(box->style & wxYES_NO);
    const std::string stored = Line("A", Today(), "K1", "Enterprise", "a@x", "new note") +
                               Line("B", "01/01/2020", "K2", "Standard", "b@x", "keep");
    EXPECT_EQ(ReadBytes(DefaultRegister()), stored);
    EXPECT_EQ(List()->GetItemText(0, 5), "new note");

    // Asked again on the second store; No writes nothing but refreshes the status bar.
    View()->EditNote->ChangeValue("not stored");
    frame->GetStatusBar()->SetStatusText("stale", 0);
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_NO));
    EXPECT_EQ(ReadBytes(DefaultRegister()), stored);
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
}

TEST_F(RecordTest, FailedWriteKeepsTheRowAndTheNextGoodWriteHoldsIt) {
    StartOnARegisterWhoseFolderVanishes();
    ClickRow(0);
    View()->EditRegID->ChangeValue("B");
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_OK, box));
    // The usual words first, then the cause.
    const std::string head = "Cannot create file " + (dir / "gone/r.csv") + ".\n";
    EXPECT_EQ(box->message.substr(0, head.size()), head);
    EXPECT_NE(box->message.find("nothing was written."), std::string::npos) << box->message;
    EXPECT_EQ(box->caption, "Corvane Manager");
    EXPECT_EQ(List()->GetItemCount(), 2);
    MakeTheFolderAgain();
    View()->EditRegID->ChangeValue("C");
    Command(ID_SAVE);
    EXPECT_EQ(ReadBytes(dir / "gone/r.csv"), Line("A", "d", "K", "Standard", "", "") +
                                                 Line("B", Today(), "K", "Standard", "", "") +
                                                 Line("C", Today(), "K", "Standard", "", ""));
}

// After a write that failed, closing asks before the change is dropped.
// (Under Wine this test hangs in a message-box hook of the toolkit after the
// test's own answers; it runs on Linux only until that is understood.)
#ifndef _WIN32
TEST_F(RecordTest, ClosingWithAChangeTheFileDoesNotHoldAsksFirst) {
    StartOnARegisterWhoseFolderVanishes();
    ClickRow(0);
    TypeInto(View()->EditRegID, "b");
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_OK));
    EXPECT_TRUE(frame->HasUnwrittenChange());
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(frame->Close(), ExpectBox(wxID_NO, box));
    EXPECT_EQ(box->message, "The Registration List holds changes that could not be written to " + (dir / "gone/r.csv") +
                                ".\n\nDo you want to close without them?");
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_FALSE(frame->Closing());
    // The next good write holds the change, and closing asks nothing again.
    MakeTheFolderAgain();
    TypeInto(View()->EditRegID, "c");
    Command(ID_SAVE);
    EXPECT_FALSE(frame->HasUnwrittenChange());
    EXPECT_EQ(ReadBytes(dir / "gone/r.csv"), Line("A", "d", "K", "Standard", "", "") +
                                                 Line("B", Today(), "K", "Standard", "", "") +
                                                 Line("C", Today(), "K", "Standard", "", ""));
    frame->Close();  // a question here would fail the test
    Pump(50);
    frame = nullptr;
}
#endif

TEST_F(RecordTest, DeleteAsksOnceRemovesEverySelectedRowAndWritesOnce) {
    WriteRegister(SampleRegister(6));
    Start();
    // Nothing selected: nothing asked.
    Command(ID_DELETE);
    EXPECT_EQ(List()->GetItemCount(), 6);

    ClickRow(1);
    ClickRow(3, wxMOD_CONTROL);
    ClickRow(4, wxMOD_CONTROL);
    const auto before = std::filesystem::last_write_time(DefaultRegister());
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_DELETE), ExpectBox(wxID_YES, box));
    EXPECT_EQ(box->message, "Do you want to delete these 3 Registration items?");
    ASSERT_EQ(List()->GetItemCount(), 3);
    EXPECT_EQ(List()->GetItemText(1, 0), "ID3");
    EXPECT_EQ(List()->SelectedCount(), 0u);
    EXPECT_EQ(StatusText(0), " Registration List: 3 item(s)");
    // The sample's lines are alike but for their number: keep lines 1, 3 and 6.
    const std::string all = SampleRegister(6);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end + 2 - start));
    EXPECT_EQ(ReadBytes(DefaultRegister()), lines[0] + lines[2] + lines[5]);
    EXPECT_NE(std::filesystem::last_write_time(DefaultRegister()), before);
    // The deleted row's record stays on the screen.
    EXPECT_EQ(View()->EditRegID->GetValue(), "ID2");

    // One row: the question in the singular.
    ClickRow(0);
    box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_DELETE), ExpectBox(wxID_NO, box));
    EXPECT_EQ(box->message, "Do you want to delete this Registration item?");
    EXPECT_EQ(List()->GetItemCount(), 3);
}

TEST_F(RecordTest, FindSelectsTheFirstRowBeginningWithTheTextEachTime) {
    std::string rows =
        Line("XAB", "", "", "", "", "") + Line("ABC", "", "", "", "", "") + Line("AB", "", "", "", "", "");
    for (int i = 0; i < 60; ++i) rows += Line("Z" + std::to_string(i), "", "", "", "", "");
    rows += Line("LATE", "", "", "", "", "");
    for (int i = 0; i < 100; ++i) rows += Line("Y" + std::to_string(i), "", "", "", "", "");
    WriteRegister(rows);
    Start();
    TypeInto(frame->FrameList()->EditSearch, "ab");
    EXPECT_EQ(frame->FrameList()->EditSearch->GetValue(), "AB");
    frame->ProcessCommand(ID_FIND);
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{1});
    EXPECT_EQ(StatusText(1), " Active item: 2");
    frame->ProcessCommand(ID_FIND);
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{1});

    // Rows selected before stay selected; the found row comes to the top.
    frame->FrameList()->EditSearch->SetValue("LA");
    frame->ProcessCommand(ID_FIND);
    Pump(50);
    EXPECT_EQ(List()->SelectedRows(), (std::vector<size_t>{1, 63}));
    EXPECT_EQ(List()->GetTopItem(), 63);
    EXPECT_TRUE(ListHasFocus());
    EXPECT_EQ(List()->GetItemState(63, wxLIST_STATE_FOCUSED), wxLIST_STATE_FOCUSED);
    // Find puts nothing on the screen.
    EXPECT_EQ(View()->EditRegID->GetValue(), "");

    frame->FrameList()->EditSearch->SetValue("NOPE");
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(frame->ProcessCommand(ID_FIND), ExpectBox(wxID_OK, box));
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->message, "The Registration ID NOPE is not found!");
    EXPECT_EQ(List()->SelectedCount(), 2u);
}

TEST_F(RecordTest, EnabledStateFollowsTheTexts) {
    WriteRegister(Line("A", "", "KEY", "", "", ""));
    Start();
    auto* list = frame->FrameList();
    EXPECT_FALSE(Enabled(ID_SAVE));
    EXPECT_FALSE(Enabled(ID_SEND));
    EXPECT_FALSE(Enabled(ID_FIND));
    EXPECT_FALSE(list->ButtonFind->IsEnabled());
    EXPECT_FALSE(View()->ButtonSend->IsEnabled());
    EXPECT_TRUE(Enabled(ID_NEW) && Enabled(ID_DELETE) && Enabled(ID_PRINT) && Enabled(ID_FIND_ITEM));

    list->EditSearch->SetValue("A");
    EXPECT_TRUE(Enabled(ID_FIND));
    EXPECT_TRUE(list->ButtonFind->IsEnabled());
    list->EditSearch->SetValue("");
    EXPECT_FALSE(Enabled(ID_FIND));

    ClickRow(0);
    EXPECT_TRUE(Enabled(ID_SAVE));
    EXPECT_TRUE(frame->MainToolBar()->GetToolEnabled(ID_SAVE));
    EXPECT_TRUE(Enabled(ID_SEND));
    EXPECT_TRUE(View()->ButtonSend->IsEnabled());
    EXPECT_TRUE(list->PopupMenu->IsEnabled(ID_SEND));

    frame->ProcessCommand(ID_NEW);
    EXPECT_EQ(View()->EditRegID->GetValue(), "");
    EXPECT_EQ(View()->EditLicKey->GetValue(), "");
    EXPECT_EQ(View()->ChoiceImplementation->GetSelection(), 0);
    EXPECT_FALSE(Enabled(ID_SAVE));
    EXPECT_FALSE(frame->MainToolBar()->GetToolEnabled(ID_SAVE));
    EXPECT_FALSE(Enabled(ID_SEND));
    EXPECT_FALSE(View()->ButtonSend->IsEnabled());
    EXPECT_EQ(List()->GetItemCount(), 1);
}

#ifndef _WIN32  // drives the toolkit's own list, a scrolled window; Windows' list is the system's
TEST_F(RecordTest, FindScrollsTheFoundRowToTheTopAndTheListToItsLeftEdge) {
    WriteRegister(SampleRegister(200));
    Start();
    auto* scrolled = dynamic_cast<wxScrollHelper*>(static_cast<wxListCtrl*>(List()));
    ASSERT_NE(scrolled, nullptr);
    // The operator scrolled far to the right, into the wide Note column.
    wxUIActionSimulator sim;
    sim.MouseMove(List()->ClientToScreen(wxPoint(200, 100)));
    Pump(30);
    for (int i = 0; i < 40; ++i) sim.Char(WXK_RIGHT);
    scrolled->Scroll(300, 0);
    Pump(100);
    ASSERT_GT(scrolled->GetViewStart().x, 0);
    TypeInto(frame->FrameList()->EditSearch, "id150");
    frame->ProcessCommand(ID_FIND);
    Pump(100);
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{149});
    EXPECT_EQ(List()->GetTopItem(), 149);
    EXPECT_EQ(scrolled->GetViewStart().x, 0);
}
#endif

TEST_F(RecordTest, EnterInTheSearchBoxRunsFindAndFindItemMovesTheFocus) {
    WriteRegister(SampleRegister(3));
    Start();
    frame->ProcessCommand(ID_FIND_ITEM);
    Pump(50);
    ASSERT_EQ(wxWindow::FindFocus(), frame->FrameList()->EditSearch);
    EXPECT_EQ(frame->GetDefaultItem(), frame->FrameList()->ButtonFind);
    frame->FrameList()->EditSearch->SetValue("ID2");
    Pump(50);
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    Pump(100);
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{1});
    EXPECT_TRUE(ListHasFocus());
    EXPECT_EQ(frame->GetDefaultItem(), nullptr);
}

TEST_F(RecordTest, PanesFollowTheirTabsAndTheViewMenu) {
    Start();
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_TRUE(bar->IsChecked(ID_VIEW_NOTE));
    frame->ProcessCommand(ID_VIEW_EMAIL);
    EXPECT_EQ(View()->PageControlView->GetSelection(), 1);
    EXPECT_TRUE(bar->IsChecked(ID_VIEW_EMAIL));
    frame->ProcessCommand(ID_VIEW_NOTE);
    EXPECT_EQ(View()->PageControlView->GetSelection(), 0);
    EXPECT_TRUE(bar->IsChecked(ID_VIEW_NOTE));

    // A click on the E-mail tab shows the pane and focuses its field.
    wxUIActionSimulator sim;
    const wxRect tabs = View()->PageControlView->GetScreenRect();
    sim.MouseMove(tabs.GetPosition() + wxPoint(130, 15));
    Pump(30);
    sim.MouseClick();
    Pump(150);
    EXPECT_EQ(View()->PageControlView->GetSelection(), 1);
    EXPECT_TRUE(bar->IsChecked(ID_VIEW_EMAIL));
    EXPECT_EQ(wxWindow::FindFocus(), View()->EditEmailAddr);
}

}  // namespace
}  // namespace corv::test
