// What the operator types and pastes: capitals typed in place, line breaks
// pasted into single-line fields, registers written by Windows tools.
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include "app/commands.h"
#include "gui_harness.h"
#include "register/reg_date.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

class TypingTest : public MainWindowTest {
protected:
    TFrameView* View() const { return frame->FrameView(); }
    std::string Today() const { return FormatRegDate(std::time(nullptr), '/'); }

    // Clicks into the field (the pointer stays there, so keys reach it) and empties it.
    void Enter(wxTextCtrl* field) { TypeInto(field, ""); }
    // One step of typing: text, or a key with modifiers.
    struct Step {
        std::string text;
        int key = 0;
        int modifiers = wxMOD_NONE;
    };
    void Type(const std::vector<Step>& steps) {
        wxUIActionSimulator sim;
        for (const Step& step : steps) {
            if (!step.text.empty()) {
                for (char c : step.text) {
                    sim.Char(c);
                    Pump(15);
                }
            } else {
                sim.Char(step.key, step.modifiers);
            }
            Pump(30);
        }
        Pump(60);
    }
    // Letters typed one key each, accented ones included.
    void TypeKeys(const std::vector<int>& letters) {
        for (int letter : letters) TypeLetter(static_cast<char32_t>(letter));
        Pump(60);
    }
    static constexpr int kEacute = 0xE9, kAgrave = 0xE0;
    void Paste(wxTextCtrl* field, const wxString& text) {
        {
            wxClipboardLocker lock;
            ASSERT_TRUE(!!lock);
            wxTheClipboard->SetData(new wxTextDataObject(text));
        }
        Enter(field);
        wxUIActionSimulator sim;
        sim.Char('v', wxMOD_CONTROL);
        Pump(200);
    }
};

TEST_F(TypingTest, CapitalsAreTypedInPlaceInTheIdAndTheSearchBox) {
    WriteRegister(SampleRegister(2));
    Start();
    struct Case {
        const char* what;
        std::vector<Step> steps;
        wxString shown;
        long cursor;
    };
    const std::vector<Case> cases = {
        {"plain", {{"abc12"}}, "ABC12", 5},
        {"in the middle", {{"ac"}, {"", WXK_LEFT}, {"b"}}, "ABC", 2},
        {"over a selection", {{"abcd"}, {"", WXK_LEFT, wxMOD_SHIFT}, {"", WXK_LEFT, wxMOD_SHIFT}, {"x"}}, "ABX", 3},
        {"after backspace", {{"abc"}, {"", WXK_BACK}, {"d"}}, "ABD", 3},
        {"at the start", {{"bc"}, {"", WXK_HOME}, {"a"}}, "ABC", 1},
        {"capitals and digits", {{"A1b2"}}, "A1B2", 4},
    };
    for (wxTextCtrl* field : {View()->EditRegID, frame->FrameList()->EditSearch}) {
        for (const Case& c : cases) {
            Enter(field);
            Type(c.steps);
            EXPECT_EQ(field->GetValue(), c.shown) << c.what << " in " << field->GetName();
            EXPECT_EQ(field->GetInsertionPoint(), c.cursor) << c.what << " in " << field->GetName();
        }
    }
    // Find looks for what was typed: "ID2" typed as "id2" finds the second row.
    Enter(frame->FrameList()->EditSearch);
    Type({{"id2"}});
    frame->ProcessCommand(ID_FIND);
    EXPECT_EQ(frame->FrameList()->ListViewList->FirstSelectedRow(), 1u);
}

TEST_F(TypingTest, APastedLineBreakBecomesOneBlankInEverySingleLineField) {
    WriteRegister("\"A\",\"01/01/2020\",\"KEY\",\"Standard\",\"a@x\",\"n\"\r\n");
    Start();
    ClickRow(0);
    for (wxTextCtrl* field :
         {View()->EditNote, View()->EditEmailAddr, View()->EditRegID, frame->FrameList()->EditSearch}) {
        if (field == View()->EditEmailAddr) frame->ProcessCommand(ID_VIEW_EMAIL);
        if (field == View()->EditNote) frame->ProcessCommand(ID_VIEW_NOTE);
        Pump(50);
        Paste(field, "one\r\ntwo\nthree\rfour");
        const bool capitals = field == View()->EditRegID || field == frame->FrameList()->EditSearch;
        EXPECT_EQ(field->GetValue(), capitals ? "ONE TWO THREE FOUR" : "one two three four") << field->GetName();
        EXPECT_EQ(field->GetInsertionPoint(), 18) << field->GetName();
    }
    // Stored, the record stays one line and reads back as one row.
    Command(ID_SAVE);
    EXPECT_EQ(ReadBytes(DefaultRegister()),
              "\"A\",\"01/01/2020\",\"KEY\",\"Standard\",\"a@x\",\"n\"\r\n\"ONE TWO THREE FOUR\",\"" + Today() +
                  "\",\"KEY\",\"Standard\",\"one two three four\",\"one two three four\"\r\n");
}

TEST_F(TypingTest, AnImplementationThatIsNoChoiceIsShownAndStoredBackAsItIs) {
    WriteRegister(
        "\"A\",\"01/01/2020\",\"K1\",\"Trial\",\"a@x\",\"n\"\r\n"
        "\"B\",\"01/01/2020\",\"K2\",\"Professional\",\"b@x\",\"m\"\r\n");
    Start();
    auto* choice = View()->ChoiceImplementation;
    const unsigned fixed = choice->GetCount();
    ClickRow(0);
    EXPECT_EQ(choice->GetStringSelection(), "Trial");
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_YES));
    EXPECT_EQ(ReadBytes(DefaultRegister()).rfind("\"A\",\"" + Today() + "\",\"K1\",\"Trial\",\"a@x\",\"n\"\r\n", 0),
              0u);
    // Another record, or New, takes the record's own choice away again.
    ClickRow(1);
    EXPECT_EQ(choice->GetStringSelection(), "Professional");
    EXPECT_EQ(choice->GetCount(), fixed);
    ClickRow(0);
    frame->ProcessCommand(ID_NEW);
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_EQ(choice->GetCount(), fixed);
}

TEST_F(TypingTest, AWindows1252RegisterIsShownDecodedFoundAndWrittenInItsOwnBytes) {
    WriteRegister(
        "\"\xE9LODIE\",\"01/01/2020\",\"K1\",\"Standard\",\"e@x\",\"caf\xE9 cr\xE8me\"\r\n"
        "\"ZO\xC9\",\"01/01/2020\",\"K2\",\"Standard\",\"z@x\",\"na\xEFve\"\r\n");
    Start();
    auto* list = frame->FrameList()->ListViewList;
    EXPECT_EQ(list->GetItemText(0, 5), wxString::FromUTF8("caf\xC3\xA9 cr\xC3\xA8me"));
    EXPECT_EQ(list->GetItemText(1, 0), wxString::FromUTF8("ZO\xC3\x89"));

    // Find with the accented letter typed in lower case.
    Enter(frame->FrameList()->EditSearch);
    TypeKeys({kEacute, 'l'});
    EXPECT_EQ(frame->FrameList()->EditSearch->GetValue(), wxString::FromUTF8("\xC3\x89L"));
    frame->ProcessCommand(ID_FIND);
    EXPECT_EQ(list->FirstSelectedRow(), 0u);

    // The ID typed "zoé" is "ZOÉ": the overwrite question comes, and the typed
    // é of the note goes into the file as one byte.
    ClickRow(1);
    Enter(View()->EditRegID);
    TypeKeys({'z', 'o', kEacute});
    EXPECT_EQ(View()->EditRegID->GetValue(), wxString::FromUTF8("ZO\xC3\x89"));
    Enter(View()->EditNote);
    TypeKeys({'d', kEacute, 'j', kAgrave});
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_YES, box));
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(ReadBytes(DefaultRegister()),
              "\"\xE9LODIE\",\"01/01/2020\",\"K1\",\"Standard\",\"e@x\",\"caf\xE9 cr\xE8me\"\r\n"
              "\"ZO\xC9\",\"" +
                  Today() + "\",\"K2\",\"Standard\",\"z@x\",\"d\xE9j\xE0\"\r\n");

    // A letter Windows-1252 cannot hold: a clear error, nothing written.
    const std::string before = ReadBytes(DefaultRegister());
    Enter(View()->EditNote);
    TypeLetter(0x436);  // Cyrillic small zhe
    Pump(150);
    box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_OK, box));
    EXPECT_TRUE(box->message.Contains("Windows-1252")) << box->message;
    EXPECT_EQ(ReadBytes(DefaultRegister()), before);
}

}  // namespace
}  // namespace corv::test
