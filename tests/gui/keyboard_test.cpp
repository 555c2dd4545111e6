// The register worked from the keyboard alone: Find, then Enter in a field,
// Shift with the arrows, the Delete key, and the status bar that follows and
// tells what a command did.
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/commands.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "gui_harness.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

class KeyboardTest : public MainWindowTest {
protected:
    RegisterListView* List() const { return frame->FrameList()->ListViewList; }
    bool ListHasFocus() const {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == List() || focus->GetParent() == List());
    }
    long FocusedRow() const { return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }
    // Types the ID into the search box and presses Enter there, as the operator does.
    void FindByKeys(const std::string& id) {
        TypeInto(frame->FrameList()->EditSearch, id);
        wxUIActionSimulator sim;
        sim.Char(WXK_RETURN);
        Pump(150);
    }
    void Press(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        Pump(120);
        WaitForFileWork();
    }
};

TEST_F(KeyboardTest, EnterInAnotherFieldAfterAFindDoesNotFindAgain) {
    WriteRegister(SampleRegister(8));
    Start();
    FindByKeys("ID3");
    ASSERT_EQ(List()->SelectedRows(), std::vector<size_t>{2});
    ASSERT_TRUE(ListHasFocus());

    // The search box still says ID3; Enter in the ID field and the Note field
    // must neither find again nor take the focus away.
    for (wxTextCtrl* field : {frame->FrameView()->EditRegID, frame->FrameView()->EditNote}) {
        ClickRow(5);
        TypeInto(field, "ab");
        Press(WXK_RETURN);
        EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{5}) << field->GetName();
        EXPECT_EQ(wxWindow::FindFocus(), field) << field->GetName();
    }
    EXPECT_EQ(frame->GetDefaultItem(), nullptr);

    // From the search box Enter still finds.
    FindByKeys("ID7");
    EXPECT_EQ(List()->SelectedRows(), (std::vector<size_t>{5, 6}));
}

TEST_F(KeyboardTest, ShiftWithTheArrowsExtendsTheSelectionFromTheFoundRow) {
    WriteRegister(SampleRegister(12));
    Start();
    FindByKeys("ID5");
    ASSERT_EQ(FocusedRow(), 4);
    Press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(List()->SelectedRows(), (std::vector<size_t>{4, 5}));
    EXPECT_EQ(FocusedRow(), 5);
    EXPECT_EQ(StatusText(0), " Registration List: 2 item(s) selected");
    EXPECT_EQ(StatusText(1), " Active item: 5");
    Press(WXK_DOWN, wxMOD_SHIFT);
    Press(WXK_UP, wxMOD_SHIFT);
    EXPECT_EQ(List()->SelectedRows(), (std::vector<size_t>{4, 5}));
    // Above the anchor the selection turns round it.
    Press(WXK_UP, wxMOD_SHIFT);
    Press(WXK_UP, wxMOD_SHIFT);
    EXPECT_EQ(List()->SelectedRows(), (std::vector<size_t>{3, 4}));
    EXPECT_EQ(FocusedRow(), 3);

    // A move without Shift starts again from the row moved to; the status bar follows.
    Press(WXK_DOWN);
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{4});
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
    Press(WXK_END, wxMOD_SHIFT);
    EXPECT_EQ(List()->SelectedCount(), 8u);
    EXPECT_EQ(FocusedRow(), 11);
    // Keyboard moves put no record on the screen.
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "");
}

TEST_F(KeyboardTest, TheDeleteKeyAsksAsTheMenuDoesAndTheFocusGoesOnToTheNextRow) {
    WriteRegister(SampleRegister(10));
    Start();
    FindByKeys("ID5");
    Press(WXK_DOWN, wxMOD_SHIFT);
    ASSERT_EQ(List()->SelectedRows(), (std::vector<size_t>{4, 5}));

    // No: nothing changes.
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Press(WXK_DELETE), ExpectBox(wxID_NO, box));
    EXPECT_EQ(box->message, "Do you want to delete these 2 Registration items?");
    EXPECT_EQ(List()->GetItemCount(), 10);

    box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Press(WXK_DELETE), ExpectBox(wxID_YES, box));
    ASSERT_TRUE(box->shown);
    ASSERT_EQ(List()->GetItemCount(), 8);
    std::string kept;
    for (int i = 1; i <= 10; ++i)
        if (i != 5 && i != 6) kept += SampleRegister(i).substr(SampleRegister(i - 1).size());
    EXPECT_EQ(ReadBytes(DefaultRegister()), kept);
    // The row that followed the first deleted one (ID7) has the focus, not the one after it.
    EXPECT_EQ(FocusedRow(), 4);
    EXPECT_EQ(List()->GetItemText(4, 0), "ID7");
    EXPECT_EQ(List()->SelectedCount(), 0u);
    EXPECT_TRUE(ListHasFocus());
    EXPECT_EQ(StatusText(0), " Registration List: 8 item(s)");
    // Enter puts that row on the screen.
    Press(WXK_RETURN);
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "ID7");
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{4});

    // The next Down goes on from there; the last row deleted leaves the focus on the new last.
    Press(WXK_DOWN);
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{5});
    Press(WXK_END);
    wxTEST_DIALOG(Press(WXK_DELETE), ExpectBox(wxID_YES));
    EXPECT_EQ(List()->GetItemCount(), 7);
    EXPECT_EQ(FocusedRow(), 6);
}

TEST_F(KeyboardTest, EnterAfterAFindPutsTheFoundRowOnTheScreenNotAnEarlierOne) {
    WriteRegister(SampleRegister(6));
    Start();
    ClickRow(0);
    FindByKeys("ID3");
    ASSERT_EQ(List()->SelectedRows(), (std::vector<size_t>{0, 2}));
    Press(WXK_RETURN);
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "ID3");
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{2});
}

// A reader announces the focused row; Enter puts that row on the screen
// though it is not selected (Ctrl with an arrow moves the focus alone).
TEST_F(KeyboardTest, EnterPutsTheFocusedRowOnTheScreenThoughItIsNotSelected) {
    WriteRegister(SampleRegister(6));
    Start();
    ClickRow(0);
    Press(WXK_DOWN, wxMOD_CONTROL);
    ASSERT_EQ(FocusedRow(), 1);
    ASSERT_EQ(List()->SelectedRows(), std::vector<size_t>{0});
    Press(WXK_RETURN);
    EXPECT_EQ(frame->FrameView()->EditRegID->GetValue(), "ID2");
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{1});
}

// What a command did is shown in the status bar (a screen reader hears it too),
// whatever row is selected.
TEST_F(KeyboardTest, AStoreAndADeleteTellTheirOutcomeAndTheNewCount) {
    WriteRegister(SampleRegister(6));
    Start();
    ClickRow(2);
    TypeInto(frame->FrameView()->EditRegID, "NEW7");
    Press('S', wxMOD_CONTROL);
    ASSERT_EQ(List()->GetItemCount(), 7);
    EXPECT_EQ(StatusText(0), " Registration List: 1 item(s) selected");
    EXPECT_EQ(StatusText(2), " Stored NEW7");
    // The outcome stays beside the selection as it moves, until the next one.
    List()->SetFocus();
    Press(WXK_DOWN);
    EXPECT_EQ(StatusText(1), " Active item: 4");
    EXPECT_EQ(StatusText(2), " Stored NEW7");

    wxTEST_DIALOG(Press(WXK_DELETE), ExpectBox(wxID_YES));
    EXPECT_EQ(StatusText(0), " Registration List: 6 item(s)");
    EXPECT_EQ(StatusText(2), " 1 item(s) deleted");
}

}  // namespace
}  // namespace corv::test
