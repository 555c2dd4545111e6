// Send: the License Key goes over the messenger conversation to a real second
// process, then the mail composer is asked for, whatever happened before.
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include <signal.h>

#include "app/commands.h"
#include "gui_harness.h"
#include "messenger/messenger_frame.h"
#include <wx/display.h>
#include "process_harness.h"
#include "app/frame_view.h"

namespace corv::test {
namespace {

class SendTest : public MainWindowTest {
protected:
    PrivateRuntime runtime;
    std::string received = dir / "received";

    void SetUp() override {
        ::setenv("CORV_TEST_SERVER_OUT", received.c_str(), 1);
        WriteRegister(
            "\"R1\",\"01/01/2024\",\"KEY-ONE\",\"Standard\",\"one@users.example\",\"\"\r\n"
            "\"R2\",\"01/01/2024\",\"KEY-TWO\",\"Standard\",\"\",\"\"\r\n");
    }
    void TearDown() override { ::unsetenv("CORV_TEST_SERVER_OUT"); }

    void Send() {
        wxCommandEvent click(wxEVT_BUTTON, ID_SEND);
        click.SetEventObject(frame->FrameView()->ButtonSend);
        frame->FrameView()->ButtonSend->GetEventHandler()->ProcessEvent(click);
        Pump();
    }
    bool Received(const std::string& bytes) {
        return WaitUntil([&] { return ReadBytes(received) == bytes; }, 5000);
    }
};

TEST_F(SendTest, KeyReachesARunningMessengerWithItsNulThenTheMailOpens) {
    // Another copy, spelled differently: services match without regard to case.
    CopyProgram(BuildBin("corv_test_server"), dir / "elsewhere/CorvMsg");
    const pid_t server = Spawn({dir / "elsewhere/CorvMsg"});
    ASSERT_TRUE(WaitUntil([&] { return !runtime.Servers("CorvMsg").empty(); }, 5000));
    Start();
    ClickRow(0);
    Send();
    EXPECT_TRUE(Received(std::string("KEY-ONE\0", 8))) << ReadBytes(received);
    ClickRow(1);  // empty address: the composer still opens, with nothing after "mailto:"
    Send();
    EXPECT_TRUE(Received(std::string("KEY-ONE\0KEY-TWO\0", 16)));
    EXPECT_EQ(shell.opened, (std::vector<std::string>{"mailto:one@users.example", "mailto:"}));
    // The running copy answered: no messenger was started from the program's folder.
    EXPECT_EQ(runtime.Servers().size(), 1u);
    ::kill(server, SIGTERM);
    WaitExit(server, 2000);
}

TEST_F(SendTest, MessengerIsStartedMinimisedWhenNoneAnswers) {
    CopyProgram(BuildBin("corv_test_server"), Bin("corvmsg"));
    Start();
    ClickRow(0);
    Send();
    EXPECT_TRUE(Received(std::string("KEY-ONE\0", 8)));
    EXPECT_EQ(ReadBytes(received + ".env"), "1");
    EXPECT_EQ(shell.opened, std::vector<std::string>{"mailto:one@users.example"});
}

TEST_F(SendTest, ConversationIsOpenedAgainWhenTheMessengerWasClosedBetweenSends) {
    CopyProgram(BuildBin("corv_test_server"), Bin("corvmsg"));
    Start();
    ClickRow(0);
    Send();
    ASSERT_TRUE(Received(std::string("KEY-ONE\0", 8)));
    for (pid_t pid : runtime.Servers("corvmsg")) ::kill(pid, SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return runtime.Servers("corvmsg").empty(); }, 3000));
    Send();
    EXPECT_TRUE(Received(std::string("KEY-ONE\0KEY-ONE\0", 16)));
}

TEST_F(SendTest, KeyGoesAsTheRegisterHoldsItInItsCodePage) {
    // A register in the code page: the key's 0xC9 (a capital E with an acute)
    // goes as that one byte, and the companion shows the character.
    WriteRegister("\"R1\",\"01/01/2024\",\"K\xc9Y-ONE\",\"Standard\",\"caf\xe9@users.example\",\"\"\r\n");
    CopyProgram(BuildBin("corv_test_server"), Bin("corvmsg"));
    Start();
    ClickRow(0);
    Send();
    EXPECT_TRUE(Received(std::string("K\xc9Y-ONE\0", 8))) << ReadBytes(received);
    EXPECT_EQ(shell.opened, std::vector<std::string>{"mailto:caf\xc3\xa9@users.example"});
}

TEST_F(SendTest, NothingToStartShowsTheErrorAndStillOpensTheMail) {
    Start();  // no corvmsg beside the program
    ClickRow(0);
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Send(), ExpectBox(wxID_CANCEL, box));
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->message, "Cannot connect to Corvane Messenger!");
    EXPECT_FALSE(box->busyWhileShown);  // the arrow while the box is up
    EXPECT_EQ(shell.opened, std::vector<std::string>{"mailto:one@users.example"});
    EXPECT_FALSE(wxIsBusy());  // the hourglass is gone afterwards
}

TEST_F(SendTest, CompanionMessengerPutsTheKeyOnTheClipboard) {
    // The key in the register's code page comes out as its characters.
    WriteRegister("\"R1\",\"01/01/2024\",\"KEY-\xc9\",\"Standard\",\"\",\"\"\r\n");
    CopyProgram(BuildBin("corvmsg"), Bin("corvmsg"));
    Start();
    ClickRow(0);
    Send();
    wxString clip;
    EXPECT_TRUE(WaitUntil(
        [&] {
            wxClipboardLocker lock;
            wxTextDataObject text;
            if (!lock || !wxTheClipboard->GetData(text)) return false;
            clip = text.GetText();
            return clip == wxString::FromUTF8("KEY-\xc3\x89");
        },
        8000))
        << clip;
    EXPECT_EQ(runtime.Servers("corvmsg").size(), 1u);
}

TEST(MessengerWindow, ShowsALongKeyWhole) {
    auto* window = new MessengerFrame;
    window->Show();
    const wxString key = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z0123-4567-89ABC-DEFGH-IJKLM-N";  // 60 characters
    ASSERT_EQ(key.length(), 60u);
    window->Receive(key);
    Pump(200);
    wxTextCtrl* field = window->KeyField();
    EXPECT_GE(field->GetClientSize().x, field->GetTextExtent(key).x);
    EXPECT_LE(window->GetSize().x, wxDisplay(window).GetClientArea().width);
    window->Destroy();
    Pump(50);
}

}  // namespace
}  // namespace corv::test
