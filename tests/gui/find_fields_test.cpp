// Find in all fields from the keyboard: the search box's text in any field of
// a row, step by step both ways and round the ends, told in the status bar;
// the box when no row holds it; Find by the Registration ID as it was.
#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "app/commands.h"
#include "app/frame_list.h"
#include "gui_harness.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

std::string Rec(const std::string& id, const std::string& key, const std::string& email, const std::string& note) {
    return "\"" + id + "\",\"01/02/2026\",\"" + key + "\",\"Standard\",\"" + email + "\",\"" + note + "\"\r\n";
}

// Eight records: the company ACME in three notes, one e-mail address and a
// key; two records with the ID SAME.
std::string Customers() {
    return Rec("ID1", "KEY-AAAA-0001", "ann@example.com", "") +            // 0
           Rec("SAME", "KEY-AAAA-0002", "", "Acme Ltd, north") +           // 1
           Rec("ID3", "KEY-AAAA-0003", "Bob.Smith@Example.COM", "") +      // 2
           Rec("ID4", "KEY-AAAA-0004", "", "") +                           // 3
           Rec("SAME", "KEY-AAAA-0005", "carol@acme.org", "") +            // 4
           Rec("ID6", "KEY-AAAA-0006", "", "old ACME branch") +            // 5
           Rec("ID7", "KEY-BBBB-0007", "", "") +                           // 6
           Rec("ID8", "KEY-AAAA-0008", "", "call Acme back");              // 7
}

class FindInFieldsTest : public MainWindowTest {
protected:
    RegisterListView* List() const { return frame->FrameList()->ListViewList; }
    long Focused() const { return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }
    void Search(const std::string& text) { TypeInto(frame->FrameList()->EditSearch, text); }
    // A key as the operator presses it, and what it brings, told.
    void Press(int key, int modifiers) {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        Pump(120);
    }
    void Next() { Press('G', wxMOD_CONTROL); }
    void Previous() { Press('G', wxMOD_CONTROL | wxMOD_SHIFT); }
    // The row a step reached, once its count is told too.
    long Reached(const wxString& status) {
        EXPECT_TRUE(WaitUntil([&] { return StatusText(2) == " " + status; }, 10000))
            << "status: " << StatusText(2) << ", expected: " << status;
        EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{static_cast<size_t>(Focused())});
        return Focused();
    }
};

TEST_F(FindInFieldsTest, ALowerCaseAddressFindsItsRowWhateverItsCaseInTheFile) {
    WriteRegister(Customers());
    Start();
    const std::string before = ReadBytes(DefaultRegister());
    Search("bob.smith@example.com");
    // The box keeps capitals as it always did; the match is without regard to case.
    EXPECT_EQ(frame->FrameList()->EditSearch->GetValue(), "BOB.SMITH@EXAMPLE.COM");
    Next();
    EXPECT_EQ(Reached("E-mail Address, 1 of 1"), 2);
    const wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus == List() || (focus && focus->GetParent() == List()));
    EXPECT_EQ(ReadBytes(DefaultRegister()), before);  // finding writes nothing
}

TEST_F(FindInFieldsTest, NextNextPreviousAndRoundBothEnds) {
    WriteRegister(Customers());
    Start();
    Search("acme");
    Next();
    EXPECT_EQ(Reached("Note, 1 of 4"), 1);
    Next();
    EXPECT_EQ(Reached("E-mail Address, 2 of 4"), 4);
    Next();
    EXPECT_EQ(Reached("Note, 3 of 4"), 5);
    Previous();
    EXPECT_EQ(Reached("E-mail Address, 2 of 4"), 4);
    Next();
    Next();
    EXPECT_EQ(Reached("Note, 4 of 4"), 7);
    Next();
    EXPECT_EQ(Reached("Continued from the top: Note, 1 of 4"), 1);
    Previous();
    EXPECT_EQ(Reached("Continued from the bottom: Note, 4 of 4"), 7);

    // The step starts from the focused row, wherever the operator put it.
    ClickRow(3);
    Next();
    EXPECT_EQ(Reached("E-mail Address, 2 of 4"), 4);
}

TEST_F(FindInFieldsTest, BothRecordsWithOneIdAreReachedWhileFindStillSelectsTheUpperOne) {
    WriteRegister(Customers());
    Start();
    Search("same");
    Next();
    EXPECT_EQ(Reached("Registration ID, 1 of 2"), 1);
    Next();
    EXPECT_EQ(Reached("Registration ID, 2 of 2"), 4);
    // Find by the ID's beginning is as it was: the upper one, again and again.
    Press(WXK_F3, wxMOD_NONE);
    Press(WXK_F3, wxMOD_NONE);
    EXPECT_EQ(Focused(), 1);
}

TEST_F(FindInFieldsTest, AKeyPastedFromTheClipboardFindsItsRow) {
    WriteRegister(Customers());
    Start();
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("key-bbbb-0007"));
    wxTheClipboard->Close();
    Search("");
    Press('V', wxMOD_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return !frame->FrameList()->EditSearch->IsEmpty(); }, 5000));
    Next();
    EXPECT_EQ(Reached("License Key, 1 of 1"), 6);
}

TEST_F(FindInFieldsTest, NoneFoundSaysSoAndLeavesTheSelection) {
    WriteRegister(Customers());
    Start();
    ClickRow(2);
    Search("zebra");
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Next(), ExpectBox(wxID_OK, box));
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->message, "The text ZEBRA is not found in any field!");
    EXPECT_EQ(List()->SelectedRows(), std::vector<size_t>{2});
}

TEST_F(FindInFieldsTest, AfterAnotherDeskChangedTheRegisterTheNextStepGoesOnFromTheFocusedRowsNewPlace) {
    WriteRegister(Customers());
    Start();
    Search("acme");
    Next();
    Next();
    Next();
    ASSERT_EQ(Reached("Note, 3 of 4"), 5);
    // Another desk puts two records at the top, one of them ACME's, and
    // removes the last: the focused record (ID6) is now the eighth row.
    std::string changed = Rec("NEW1", "K", "", "acme north") + Rec("NEW2", "K", "", "") + Customers();
    changed.resize(changed.rfind("\"ID8\""));
    const std::string temporary = DefaultRegister() + ".new";
    std::ofstream(temporary, std::ios::binary) << changed;
    std::filesystem::rename(temporary, DefaultRegister());
    frame->FollowRegisterFile();
    ASSERT_TRUE(WaitUntil([&] { return List()->GetItemCount() == 9; }, 10000));
    ASSERT_EQ(Focused(), 7);
    Next();
    EXPECT_EQ(Reached("Continued from the top: Note, 1 of 4"), 0);
    Next();
    EXPECT_EQ(Reached("Note, 2 of 4"), 3);
}

TEST_F(FindInFieldsTest, AMatchFarAwayInABigRegisterIsFoundOnceTheMatchesAreCounted) {
    std::string bytes;
    for (int i = 0; i < 150000; ++i) bytes += Rec("ID" + std::to_string(i), "K", "", "");
    bytes += Rec("LAST", "K", "", "far away");
    WriteRegister(bytes);
    Start();
    Search("far away");
    Next();
    EXPECT_EQ(Reached("Note, 1 of 1"), 150000);
}

}  // namespace
}  // namespace corv::test
