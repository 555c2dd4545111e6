// The list: clicks that show a record, the status bar, pictures, hints.
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include "app/commands.h"
#include "gui_harness.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"
#include "register/ui/text_codec.h"

namespace corv::test {
namespace {

using ListTest = MainWindowTest;

// Five sample rows, then a sixth, ODD, whose Implementation "Unknown kind" is not among the
// choices; a click shows a record, a plain Down only moves the selection.
TEST_F(ListTest, ClickPutsTheRowOnTheScreenAndKeyboardMovesDoNot) {
    WriteRegister(SampleRegister(5) + "\"ODD\",\"\",\"K\",\"Unknown kind\",\"o@x\",\"n\"\r\n");
    Start();
    auto* view = frame->FrameView();
    ClickRow(1);
    // Rows count from 0 and IDs from 1, so row 1 holds ID2; the status bar's "Active item" counts
    // from 1, hence 2.
    EXPECT_EQ(view->EditRegID->GetValue(), "ID2");
    EXPECT_EQ(view->EditLicKey->GetValue(), "KEY-2");
    EXPECT_EQ(view->ChoiceImplementation->GetStringSelection(), "Professional");
    EXPECT_EQ(view->EditNote->GetValue(), "note 2");
    EXPECT_EQ(view->EditEmailAddr->GetValue(), "user2@example.com");
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
    EXPECT_EQ(StatusText(1), " Active item: 2");

    // Down moves the selection to row 2 (ID3) but leaves ID2 in the fields.
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    Pump(100);
    EXPECT_EQ(frame->FrameList()->ListViewList->FirstSelectedRow(), 2u);
    EXPECT_EQ(view->EditRegID->GetValue(), "ID2");
    // The status bar follows the selection, moved by keys as by clicks.
    EXPECT_EQ(StatusText(1), " Active item: 3");

    // An Implementation that is no choice is offered as the record's own.
    ClickRow(5);
    EXPECT_EQ(view->EditRegID->GetValue(), "ODD");
    EXPECT_EQ(view->ChoiceImplementation->GetStringSelection(), "Unknown kind");
}

// Rows 6, 3 and 8 are selected in that order; the count says 3, and both the status bar and the
// fields take the topmost, row 3 (ID4), not the first or last clicked.
TEST_F(ListTest, ThreeOfTenSelectedShowsTheTopmost) {
    WriteRegister(SampleRegister(10));
    Start();
    ClickRow(6);
    ClickRow(3, wxMOD_CONTROL);
    ClickRow(8, wxMOD_CONTROL);
    EXPECT_EQ(StatusText(0), " Registration List: 3 item(s) selected");
    EXPECT_EQ(StatusText(1), " Active item: 4");
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "ID4");
}

TEST_F(ListTest, RightButtonShowsTheRecordLikeAClickThenTheContextMenu) {
    WriteRegister(SampleRegister(3));
    Start();
    wxUIActionSimulator sim;
    // The pointer rests on row 2 first so the right click lands on ID3.
    sim.MouseMove(RowPoint(2));
    Pump(30);
    // The context menu runs its own loop: a timer inside it notes what it saw and closes it.
    bool menuOpened = false;
    wxString shownId;
    // The handler reads the ID field while the menu is open, which shows the record was put on the
    // screen before the menu appeared; Skip lets the menu's own handling go on.
    frame->FrameList()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        menuOpened = true;
        shownId = frame->FrameView()->EditRegID->GetValue();
    });
    // The timer fires inside the menu's modal loop and sends Escape; Pump(800) outlasts its 300
    // ms, so the menu is closed before the checks.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    closer.Start(300);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    Pump(800);
    closer.Stop();
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(shownId, "ID3");
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "ID3");
    EXPECT_EQ(StatusText(1), " Active item: 3");
}

// Without a mouse: Tab into the list, arrows to a row, Enter puts it on the
// screen; a double click does the same; the menu key opens the context menu.
TEST_F(ListTest, EnterAndDoubleClickPutTheFocusedRowOnTheScreen) {
    WriteRegister(SampleRegister(6));
    Start();
    auto* list = frame->FrameList()->ListViewList;
    auto* view = frame->FrameView();
    // Row 0 shows ID1; the Ctrl-click adds row 4 and takes the focus without changing the fields.
    ClickRow(0);
    ClickRow(4, wxMOD_CONTROL);
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);  // from row 5 to row 6: nothing on the screen changes
    Pump(100);
    EXPECT_EQ(view->EditRegID->GetValue(), "ID1");
    // Two Ups take the focus from row 5 back to row 3.
    sim.Char(WXK_UP);
    sim.Char(WXK_UP);
    Pump(100);
    // Panel 0 is spoiled on purpose so the check below proves Enter rewrote it.
    frame->GetStatusBar()->SetStatusText("stale", 0);
    sim.Char(WXK_RETURN);
    Pump(150);
    EXPECT_EQ(view->EditRegID->GetValue(), "ID4");
    // Enter leaves only the focused row selected, dropping rows 0 and 4.
    EXPECT_EQ(list->SelectedRows(), std::vector<size_t>{3});
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
    EXPECT_EQ(StatusText(1), " Active item: 4");

    sim.MouseMove(RowPoint(1));
    Pump(30);
    // A double click on row 1 acts as Enter: ID2 shown, only row 1 selected.
    sim.MouseDblClick();
    Pump(200);
    EXPECT_EQ(view->EditRegID->GetValue(), "ID2");
    EXPECT_EQ(list->SelectedRows(), std::vector<size_t>{1});
}

TEST_F(ListTest, TheMenuKeyAndShiftF10OpenTheContextMenuForTheFocusedRow) {
    WriteRegister(SampleRegister(4));
    Start();
    auto* list = frame->FrameList()->ListViewList;
    ClickRow(0);
    // Counts menu openings, so each key must open exactly one menu.
    int opened = 0;
    wxString shownId;
    frame->FrameList()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        ++opened;
        shownId = frame->FrameView()->EditRegID->GetValue();
    });
    wxUIActionSimulator sim;
    // Started once and not one-shot, the timer fires every 300 ms and closes both menus below; it
    // is stopped only after the second.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    closer.Start(300);
    // From row 0, two plain Downs move focus and selection to row 2 (ID3), the row the menu is
    // expected to show.
    sim.Char(WXK_DOWN);
    sim.Char(WXK_DOWN);
    Pump(100);
#ifdef _WIN32
    sim.Char(WXK_WINDOWS_MENU);  // the context-menu key (the toolkit's WXK_MENU is Alt there)
#else
    sim.Char(WXK_MENU);
#endif
    Pump(800);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownId, "ID3");
    EXPECT_EQ(list->SelectedRows(), std::vector<size_t>{2});

    // One more Down reaches row 3, so Shift+F10 must show ID4.
    sim.Char(WXK_DOWN);
    Pump(100);
    sim.Char(WXK_F10, wxMOD_SHIFT);
    Pump(800);
    closer.Stop();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(shownId, "ID4");
}

TEST_F(ListTest, ClickOnEmptySpaceRefreshesOnly) {
    WriteRegister(SampleRegister(2));
    Start();
    // ChangeValue sets the note without a change event; the click below must not replace it with a
    // record.
    frame->FrameView()->EditNote->ChangeValue("typed");
    frame->GetStatusBar()->SetStatusText("stale", 0);
    auto* list = frame->FrameList()->ListViewList;
    wxUIActionSimulator sim;
    // The point 10 px above the list's bottom edge lies below both rows, on empty space.
    sim.MouseMove(list->ClientToScreen(wxPoint(60, list->GetClientSize().y - 10)));
    Pump(30);
    sim.MouseClick();
    Pump(100);
    EXPECT_EQ(frame->FrameView()->EditNote->GetValue(), "typed");
    // Panel 0 loses "stale" and gets the count with no selection.
    EXPECT_EQ(StatusText(0), " Registration List: 2 item(s)");
}

TEST_F(ListTest, PictureByLicenseKeyLength) {
    // Row A's license key is 14 characters and row B's is 15; that length alone picks the picture:
    // image 0 for A, image 1 for B.
    WriteRegister("\"A\",\"\",\"" + std::string(14, 'K') + "\",\"\",\"\",\"\"\r\n" + "\"B\",\"\",\"" +
                  std::string(15, 'K') + "\",\"\",\"\",\"\"\r\n");
    Start();
    auto* list = frame->FrameList()->ListViewList;
    for (long row : {0L, 1L}) {
        wxListItem item;
        item.SetId(row);
        // Only the image index is asked for.
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(item));
        EXPECT_EQ(item.GetImage(), row == 0 ? 0 : 1) << row;
    }
}

TEST_F(ListTest, HotRowFollowsThePointer) {
    WriteRegister(SampleRegister(3));
    Start();
    wxUIActionSimulator sim;
    auto* list = frame->FrameList()->ListViewList;
    sim.MouseMove(RowPoint(1));
    // The hot row changes only after the pointer events are handled, so the test polls for up to 3
    // s instead of checking at once.
    EXPECT_TRUE(WaitUntil([&] { return list->HotRow() == 1; }, 3000)) << list->HotRow();
    sim.MouseMove(frame->FrameView()->EditNote->ClientToScreen(wxPoint(5, 5)));
    EXPECT_TRUE(WaitUntil([&] { return list->HotRow() == -1; }, 3000)) << list->HotRow();
}

TEST_F(ListTest, MenuHighlightShowsItsLongHintAndAToolbarButtonTheNormalPanels) {
    WriteRegister(SampleRegister(3));
    Start();
    // A highlight event for the Print item is sent by hand; the frame enters hint state and panel
    // 0 shows the item's long help.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, ID_PRINT);
    highlight.SetEventObject(frame);
    frame->ProcessWindowEvent(highlight);
    EXPECT_TRUE(frame->InHintState());
    EXPECT_EQ(StatusText(0), "Print Registration List");

    wxCommandEvent enter(wxEVT_TOOL_ENTER, frame->MainToolBar()->GetId());
    enter.SetEventObject(frame->MainToolBar());
    // The tool's ID travels in the event's int; entering the Save button ends hint state and puts
    // the count back.
    enter.SetInt(ID_SAVE);
    frame->MainToolBar()->ProcessWindowEvent(enter);
    EXPECT_FALSE(frame->InHintState());
    EXPECT_EQ(StatusText(0), " Registration List: 3 item(s)");

    // A hint beginning with "_" is not shown either.
    frame->ShowStatusHint("x|_hidden");
    EXPECT_FALSE(frame->InHintState());
    // A text with no "|" goes into panel 0 as it stands.
    frame->ShowStatusHint("no bar at all");
    EXPECT_EQ(StatusText(0), "no bar at all");
}

TEST_F(ListTest, MenuBarOrderCaptionsAndHints) {
    Start();
    wxMenuBar* bar = frame->GetMenuBar();
    const char* menus[] = {"&File", "&Edit", "&View", "&Search", "&Tools", "&Help"};
    ASSERT_EQ(bar->GetMenuCount(), 6u);
    // The six menus must appear in this order with these captions and mnemonics.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItems().back()->GetItemLabel(), "E&xit");
    EXPECT_EQ(bar->GetHelpString(wxID_EXIT), "Close program");
    // The item label carries its accelerator after a tab.
    EXPECT_EQ(bar->FindItem(wxID_COPY)->GetItemLabel(), "&Copy\tCtrl+C");
    EXPECT_EQ(bar->GetHelpString(ID_OPTIONS), "Edit options for Corvane Manager");
    wxMenu* tools = bar->GetMenu(4);
    ASSERT_EQ(tools->GetMenuItemCount(), 3u);
    EXPECT_EQ(tools->FindItemByPosition(0)->GetItemLabel(), "&Options...");
    EXPECT_TRUE(tools->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(tools->FindItemByPosition(2)->GetItemLabel(), "&Registration Application");
    EXPECT_EQ(frame->ToolsToolBar()->GetToolShortHelp(ID_OPTIONS), "Options");
    EXPECT_EQ(frame->ToolsToolBar()->GetToolShortHelp(ID_EXTERN_APP), "Registration Application");
}

TEST_F(ListTest, EditCommandsFollowTheFocusedField) {
    WriteRegister(SampleRegister(2));
    Start();
    // Sends an update-UI event through the frame, as a menu does when it opens, and returns
    // whether the command came back enabled.
    auto enabled = [this](int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return event.GetEnabled();
    };
    auto* note = frame->FrameView()->EditNote;
    note->SetFocus();
    note->ChangeValue("hello world");
    // Selecting "hello" (0 to 5) enables Cut and Copy; the empty selection at 3 disables both.
    note->SetSelection(0, 5);
    Pump(50);
    ASSERT_EQ(wxWindow::FindFocus(), note);
    EXPECT_TRUE(enabled(wxID_CUT));
    EXPECT_TRUE(enabled(wxID_COPY));
    note->SetSelection(3, 3);
    EXPECT_FALSE(enabled(wxID_CUT));
    EXPECT_FALSE(enabled(wxID_COPY));

    // The read-only License Key can be copied from, not cut or pasted into.
    ClickRow(0);
    auto* key = frame->FrameView()->EditLicKey;
    key->SetFocus();
    // -1, -1 selects all of the key so Copy has something to take.
    key->SetSelection(-1, -1);
    Pump(50);
    EXPECT_TRUE(enabled(wxID_COPY));
    EXPECT_FALSE(enabled(wxID_CUT));
    EXPECT_FALSE(enabled(wxID_PASTE));

    // With the list focused no text field is involved, so all three commands are off.
    frame->FrameList()->ListViewList->SetFocus();
    Pump(50);
    for (int id : {wxID_CUT, wxID_COPY, wxID_PASTE}) EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(ListTest, BytesThatAreNotUtf8AreShownAndKeptLosslessly) {
    // These bytes are not valid UTF-8; ToDisplay must still show something, and FromDisplay must
    // give back the same bytes.
    const std::string odd = "caf\xE9 \xFF\xFE end";
    const wxString shown = ToDisplay(odd);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(FromDisplay(shown), odd);
    EXPECT_EQ(FromDisplay(ToDisplay("gr\xC3\xBC\xC3\x9F")), "gr\xC3\xBC\xC3\x9F");
    // Valid UTF-8 is shown just as wxString::FromUTF8 would decode it.
    EXPECT_EQ(ToDisplay("gr\xC3\xBC\xC3\x9F"), wxString::FromUTF8("gr\xC3\xBC\xC3\x9F"));
    // A character past U+FFFF is one character, where wide text is UTF-16 too.
    const std::string smile = "ok \xF0\x9F\x98\x80!";
    EXPECT_EQ(ToDisplay(smile), wxString::FromUTF8(smile));
    EXPECT_EQ(FromDisplay(wxString::FromUTF8(smile)), smile);
    // The round trip through display text keeps the four-byte character whole.
    EXPECT_EQ(FromDisplay(ToDisplay(smile)), smile);
}

}  // namespace
}  // namespace corv::test
