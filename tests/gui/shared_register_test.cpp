// One register, several writers: the window's list follows changes made on
// disk by others, and its own changes never write over theirs. The other
// writers are real: an appender program and a second corvman at another path.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <thread>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "gui_harness.h"
#include "platform/file_io.h"
#include "platform/file_io_system.h"
#include "process_harness.h"
#include "register/clock.h"
#include "register/register_error.h"
#include "register/ui/register_list_view.h"
#include "register/ui/register_watch.h"

namespace corv::test {
namespace {

std::string Line(const std::string& id, const std::string& key = "K") {
    return "\"" + id + "\",\"01/02/2026\",\"" + key + "\",\"Standard\",\"\",\"\"\r\n";
}

// Replaces the file as writers of ours do: whole, by rename.
void ReplaceFile(const std::string& path, const std::string& bytes) {
    WriteBytes(path + ".tmp", bytes);
    std::filesystem::rename(path + ".tmp", path);
}

std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SharedRegisterTest : public MainWindowTest {
protected:
    RegisterListView* List() const { return frame->FrameList()->ListViewList; }
    TFrameView* View() const { return frame->FrameView(); }
    std::string Register() const { return DefaultRegister(); }
    std::vector<std::string> SelectedIds() const {
        std::vector<std::string> ids;
        for (size_t row : List()->SelectedRows()) ids.push_back(frame->Model().Field(row, 0));
        return ids;
    }
    long Rows() const { return List()->GetItemCount(); }
    void StoreAs(const std::string& id) {
        ClickRow(0);
        TypeInto(View()->EditRegID, id);
        Command(ID_SAVE);
    }
};

TEST_F(SharedRegisterTest, TheListFollowsAnOutsideChangeAndKeepsTheOperatorsPlace) {
    WriteRegister(SampleRegister(300));
    Start();
    ClickRow(4);                 // ID5, now on the screen
    ClickRow(6, wxMOD_CONTROL);  // ID7
    ClickRow(9, wxMOD_CONTROL);  // ID10
    TypeInto(frame->FrameList()->EditSearch, "ID100");
    frame->ProcessCommand(ID_FIND);  // adds ID100 and scrolls it to the top
    ASSERT_EQ(List()->GetTopItem(), 99);
    TypeInto(View()->EditNote, "typed, not stored");

    // Another writer puts two rows on top and removes ID7.
    std::string bytes = SampleRegister(300);
    const std::string id7 = LinesOf(bytes)[6] + "\n";
    bytes.erase(bytes.find(id7), id7.size());
    const auto changed = std::chrono::steady_clock::now();
    ReplaceFile(Register(), Line("NEW1") + Line("NEW2") + bytes);
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 301; }, 1000)) << "the list did not follow within a second";
    const auto followed = std::chrono::steady_clock::now() - changed;
    EXPECT_LT(followed, std::chrono::seconds(1));

    EXPECT_EQ(SelectedIds(), (std::vector<std::string>{"ID5", "ID10", "ID100"}));
    EXPECT_EQ(List()->GetTopItem(), 100);  // ID100's new row
    EXPECT_EQ(List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 100);
    // The record on the screen is the operator's, untouched.
    EXPECT_EQ(View()->EditRegID->GetValue(), "ID5");
    EXPECT_EQ(View()->EditNote->GetValue(), "typed, not stored");
    EXPECT_EQ(StatusText(0), " Registration List: 3 item(s) selected");
    EXPECT_EQ(StatusText(1), " Active item: 7");
    EXPECT_EQ(ReadBytes(Register()), Line("NEW1") + Line("NEW2") + bytes);  // reading wrote nothing
}

TEST_F(SharedRegisterTest, AStoreBeforeTheListCaughtUpKeepsTheOutsideRows) {
    WriteRegister(SampleRegister(3));
    Start();
    ClickRow(0);
    TypeInto(View()->EditRegID, "mine");
    // Written and stored with no event in between: the watch has not looked yet.
    ReplaceFile(Register(), SampleRegister(3) + Line("OUTSIDE"));
    Command(ID_SAVE);
    const auto lines = LinesOf(ReadBytes(Register()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3] + "\n", Line("OUTSIDE"));
    EXPECT_EQ(lines[4].rfind("\"MINE\",", 0), 0u);
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(frame->Model().Field(3, 0), "OUTSIDE");
}

TEST_F(SharedRegisterTest, TheOverwriteQuestionIsAskedOfARecordOnlyTheFileHasYet) {
    WriteRegister(SampleRegister(2));
    Start();
    ClickRow(0);
    TypeInto(View()->EditRegID, "new");
    ReplaceFile(Register(), SampleRegister(2) + Line("NEW", "THEIRS"));
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Command(ID_SAVE), ExpectBox(wxID_YES, box));
    EXPECT_EQ(box->message,
              "The Registration ID NEW already exists in Registration List.\n\nDo you want to overwrite it?");
    const auto lines = LinesOf(ReadBytes(Register()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("\"KEY-1\""), std::string::npos) << lines[2];  // the record from the screen, in place
}

TEST_F(SharedRegisterTest, DeleteRemovesTheChosenRecordEvenWhenRowsMovedDuringTheQuestion) {
    WriteRegister(SampleRegister(3));
    Start();
    ClickRow(1);  // ID2
    // While the question is open another writer puts a row on top.
    wxTEST_DIALOG(Command(ID_DELETE), ExpectDialog<wxMessageDialog>([&](wxMessageDialog*) {
                      ReplaceFile(Register(), Line("TOP") + SampleRegister(3));
                      return wxID_YES;
                  }));
    const std::string sample = SampleRegister(3);
    const auto lines = LinesOf(sample);
    EXPECT_EQ(ReadBytes(Register()), Line("TOP") + lines[0] + "\n" + lines[2] + "\n");
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(StatusText(0), " Registration List: 3 item(s)");
}

// A register that disappears (a share gone, its empty mount point left) keeps
// the list; no register is made where it was, and the change waits for it.
TEST_F(SharedRegisterTest, ARegisterThatDisappearsKeepsTheListAndIsNotMadeAnew) {
    const std::string sample = SampleRegister(4);
    WriteRegister(sample);
    Start();
    std::filesystem::remove(Register());
    Pump(RegisterWatch::kPollMs + 300);
    EXPECT_EQ(Rows(), 4);
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(StoreAs("five"), ExpectBox(wxID_OK, box));
    // The path as the operator reads it: its ".." steps resolved.
    const std::string shown = std::filesystem::path(Register()).lexically_normal().string();
    EXPECT_NE(shown, Register());
    EXPECT_EQ(box->message, "Cannot create file " + shown +
                                ".\nThe register file or the shared folder that holds it cannot be found; nothing was "
                                "written.");
    EXPECT_FALSE(std::filesystem::exists(Register()));
    EXPECT_EQ(Rows(), 5);
    // The register comes back: the next store holds both changes.
    WriteBytes(Register(), sample);
    StoreAs("six");
    const auto lines = LinesOf(ReadBytes(Register()));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].rfind("\"FIVE\",", 0), 0u);
    EXPECT_EQ(lines[5].rfind("\"SIX\",", 0), 0u);
}

// A share whose server stopped answering: the store waits on its own thread,
// the window goes on answering (a timer ticks, typed keys reach their field),
// and the store ends at its deadline with the cause; the write given up never
// lands afterwards.
TEST_F(SharedRegisterTest, TheWindowAnswersWhileAStoreWaitsForAShareThatDoesNotAnswer) {
    WriteRegister(SampleRegister(3));
    Start();
    ClickRow(0);
    TypeInto(View()->EditRegID, "NEW");
    TypeInto(View()->EditNote, "");  // the typing during the store goes here
    const std::string before = ReadBytes(Register());
    RegisterDocument& document = frame->DocumentForTests();
    std::atomic<bool> release{false};
    document.duringReplace = [&](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::WhileWriting)
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // A share that does not answer renews no lock mark either.
    document.duringStep = [&](WriteStep step, bool) {
        if (step == WriteStep::Mark)
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    document.SetDeadline(std::chrono::milliseconds(2000));
    std::vector<std::chrono::steady_clock::time_point> ticks;
    wxTimer ticker;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ticks.push_back(std::chrono::steady_clock::now());
        if (ticks.size() == 5) wxUIActionSimulator().Text("late");
    });
    ticker.Start(50);
    auto box = std::make_shared<ShownBox>();
    // The command returns at once; its outcome comes when the stall is noticed.
    wxTEST_DIALOG(
        {
            frame->ProcessCommand(ID_SAVE);
            EXPECT_FALSE(box->shown);
            WaitUntil([&] { return box->shown; }, 8000);
        },
        ExpectBox(wxID_OK, box));
    ticker.Stop();
    EXPECT_EQ(box->message, "Cannot create file " + std::filesystem::path(Register()).lexically_normal().string() +
                                ".\nThe disk or the shared folder that holds it does not answer; nothing was written.");
    ASSERT_GE(ticks.size(), 20u);
    long longest = 0;
    for (size_t i = 1; i < ticks.size(); ++i)
        longest = std::max<long>(
            longest, std::chrono::duration_cast<std::chrono::milliseconds>(ticks[i] - ticks[i - 1]).count());
    EXPECT_LT(longest, 500) << "the window did not answer for " << longest << " ms";
    Pump(200);
    EXPECT_EQ(View()->EditNote->GetValue(), "late");
    EXPECT_EQ(Rows(), 4);  // the change stays in the list
    EXPECT_TRUE(frame->HasUnwrittenChange());
    // The share answers again: the write given up does not land.
    release = true;
    EXPECT_TRUE(WaitUntil([&] { return document.CurrentState() == RegisterDocument::State::Ready; }, 3000));
    EXPECT_EQ(ReadBytes(Register()), before);
    document.duringReplace = nullptr;
    document.duringStep = nullptr;
}

// A store given up still holds the share until it answers. The next Ctrl+S
// is taken and says at once in the status bar that it waits for that write,
// however long it is held; Esc stops it with the change kept in the list; the
// close question says the changes could not be written; once the share
// answers, the next Ctrl+S stores them all.
TEST_F(SharedRegisterTest, TheStoreAfterOneGivenUpSaysItWaitsAndEscStopsIt) {
    using State = RegisterDocument::State;
    WriteRegister(SampleRegister(3));
    Start();
    ClickRow(0);
    TypeInto(View()->EditRegID, "NEW");
    const std::string before = ReadBytes(Register());
    RegisterDocument& document = frame->DocumentForTests();
    // A gate shared with the write, which may outlive the test.
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> opened = release->get_future().share();
    auto held = std::make_shared<std::atomic<bool>>(false);
    document.duringReplace = [opened, held](RegisterDocument::ReplaceStep step) {
        if (step != RegisterDocument::ReplaceStep::WhileWriting) return;
        *held = true;
        opened.wait();
    };
    document.duringStep = [opened](WriteStep step, bool) {
        if (step == WriteStep::Mark) opened.wait();
    };
    SteppedClock clock;
    document.SetClock(clock.Reader());
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(
        {
            frame->ProcessCommand(ID_SAVE);
            ASSERT_TRUE(WaitUntil([&] { return held->load(); }, 10000));
            // The stall limit passes, again and again, with nothing moving.
            EXPECT_TRUE(WaitUntil(
                [&] {
                    clock.Advance(std::chrono::seconds(20));
                    return box->shown;
                },
                10000));
        },
        ExpectBox(wxID_OK, box));
    EXPECT_NE(box->message.Find("does not answer; nothing was written"), wxNOT_FOUND) << box->message;
    EXPECT_EQ(document.CurrentState(), State::GivenUp);

    TypeInto(View()->EditRegID, "NEXT");
    wxUIActionSimulator sim;
    sim.Char('s', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return StatusText(2).Contains("Waiting for an earlier write"); }, 5000))
        << StatusText(2);
    EXPECT_EQ(document.CurrentState(), State::WaitingForEarlierWrite);
    for (int i = 0; i < 5; ++i) {
        clock.Advance(std::chrono::seconds(60));
        Pump(120);
    }
    EXPECT_EQ(document.CurrentState(), State::WaitingForEarlierWrite) << "given up for the earlier write's stall";
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return StatusText(2).Contains("Stopped waiting"); }, 5000)) << StatusText(2);
    EXPECT_EQ(document.CurrentState(), State::GivenUp);
    EXPECT_EQ(Rows(), 5);  // both changes stay in the list
    EXPECT_TRUE(frame->HasUnwrittenChange());

    auto question = std::make_shared<ShownBox>();
    wxTEST_DIALOG(frame->Close(), ExpectBox(wxID_NO, question));
    EXPECT_NE(question->message.Find("could not be written"), wxNOT_FOUND) << question->message;
    EXPECT_FALSE(frame->Closing());

    release->set_value();
    EXPECT_TRUE(WaitUntil([&] { return document.CurrentState() == State::Ready; }, 10000));
    EXPECT_EQ(ReadBytes(Register()), before);  // the write given up never landed
    document.duringReplace = nullptr;
    document.duringStep = nullptr;
    TypeInto(View()->EditRegID, "LAST");
    Command(ID_SAVE);
    const auto lines = LinesOf(ReadBytes(Register()));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].rfind("\"NEW\",", 0), 0u);
    EXPECT_EQ(lines[4].rfind("\"NEXT\",", 0), 0u);
    EXPECT_EQ(lines[5].rfind("\"LAST\",", 0), 0u);
    EXPECT_FALSE(frame->HasUnwrittenChange());
}

// A store's error box stays over the rows it was opened over: a look that
// finds another program's change while the box is open replaces the rows
// only once the box is closed.
TEST_F(SharedRegisterTest, RowsUnderAStoresErrorBoxChangeOnlyAfterItIsClosed) {
    WriteRegister(SampleRegister(3));
    Start();
    ClickRow(0);
    TypeInto(View()->EditRegID, "NEW");
    RegisterDocument& document = frame->DocumentForTests();
    document.duringReplace = [](RegisterDocument::ReplaceStep step) {
        if (step == RegisterDocument::ReplaceStep::BeforeCheck)
            throw RegisterError("Cannot create file REGLIST.CSV.\nThe write failed.");
    };
    long rowsWhileOpen = -1;
    size_t waitingWhileOpen = 0;
    bool shown = false;
    wxTEST_DIALOG(
        {
            frame->ProcessCommand(ID_SAVE);
            EXPECT_TRUE(WaitUntil([&] { return shown; }, 10000));
        },
        ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
            shown = true;
            EXPECT_NE(box->GetMessage().Find("The write failed."), wxNOT_FOUND) << box->GetMessage();
            document.duringReplace = nullptr;
            std::ofstream(Register(), std::ios::binary | std::ios::app) << "\"OUTSIDE\",\"\",\"K\",\"\",\"\",\"\"\r\n";
            frame->FollowRegisterFile();
            // The look's outcome arrives, and waits while the box is open.
            WaitUntil([&] { return document.OutcomesWaiting() > 0; }, 10000);
            Pump(200);
            waitingWhileOpen = document.OutcomesWaiting();
            rowsWhileOpen = Rows();
            return wxID_OK;
        }));
    EXPECT_EQ(waitingWhileOpen, 1u);
    EXPECT_EQ(rowsWhileOpen, 4);  // the three and the change not written
    EXPECT_TRUE(WaitUntil([&] { return Rows() == 5; }, 10000));
    EXPECT_TRUE(frame->HasUnwrittenChange());
}

// Another desk holds the writers' lock and works: Ctrl+S waits its turn,
// told in the status bar, however longer than the stall limit; Esc stops the
// waiting, and the change stays in the list for the next Save.
TEST_F(SharedRegisterTest, AStoreWaitsItsTurnAndEscStopsTheWaitingKeepingTheChange) {
    WriteRegister(SampleRegister(3));
    Start();
    const std::string before = ReadBytes(Register());
    RegisterDocument& document = frame->DocumentForTests();
    document.SetDeadline(std::chrono::milliseconds(1000));
    auto other = std::make_unique<WriterLock>(Register(), 0);
    ASSERT_TRUE(other->Held());
    ClickRow(0);
    TypeInto(View()->EditRegID, "NEW");
    GTestModalHook noBox(__FILE__, __LINE__, "a store waiting its turn");
    wxUIActionSimulator().Char('s', wxMOD_CONTROL);
    const wxString waiting = " Waiting for " + wxString::FromUTF8(sys::UserName()) + " on " +
                             wxString::FromUTF8(sys::HostName()) + wxString::FromUTF8(" to finish storing…");
    ASSERT_TRUE(WaitUntil([&] { return StatusText(2) == waiting; }, 3000)) << StatusText(2);
    Pump(2500);  // more than twice the stall limit: the holder's mark moves
    EXPECT_EQ(document.CurrentState(), RegisterDocument::State::WaitingForLock);
    EXPECT_EQ(StatusText(2), waiting);
    EXPECT_EQ(ReadBytes(Register()), before);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return document.MayChange(); }, 5000));
    Pump(100);
    EXPECT_EQ(StatusText(2), " Stopped waiting; the change stays in the list and is stored at the next Save");
    EXPECT_EQ(ReadBytes(Register()), before);
    EXPECT_EQ(Rows(), 4);
    EXPECT_TRUE(frame->HasUnwrittenChange());
    // The other desk is done: the next Save stores both.
    other.reset();
    StoreAs("NEXT");
    const std::string now = ReadBytes(Register());
    EXPECT_NE(now.find("\"NEW\""), std::string::npos) << now;
    EXPECT_NE(now.find("\"NEXT\""), std::string::npos) << now;
    EXPECT_FALSE(frame->HasUnwrittenChange());
}

// The operator stores records while an appender adds its own, with and without
// the writers' lock; nothing of either side is lost, and the list shows all.
TEST_F(SharedRegisterTest, AnAppenderAndTheOperatorLoseNothing) {
    for (const std::string mode : {"lock", "nolock"}) {
        SCOPED_TRACE(mode);
        WriteRegister(SampleRegister(5));
        Start();
        const pid_t appender = Spawn({BuildBin("corv_test_appender"), Register(), "30", mode, "APP", "40"});
        for (int i = 1; i <= 8; ++i) StoreAs("op" + std::to_string(i));
        ASSERT_EQ(WaitExit(appender, 20000), 0);
        std::set<std::string> ids;
        for (const std::string& line : LinesOf(ReadBytes(Register())))
            ids.insert(line.substr(1, line.find('"', 1) - 1));
        EXPECT_EQ(ids.size(), 5u + 30 + 8);
        for (int i = 1; i <= 30; ++i) EXPECT_TRUE(ids.count("APP" + std::to_string(i))) << i;
        for (int i = 1; i <= 8; ++i) EXPECT_TRUE(ids.count("OP" + std::to_string(i))) << i;
        EXPECT_TRUE(WaitUntil([&] { return Rows() == 43; }, 1500)) << Rows();
        frame->Destroy();
        frame = nullptr;
        Pump(50);
    }
}

std::string Output(const std::string& command) {
    std::string out = CommandOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The window of this test and a second corvman, installed at another path and
// set to the same register, driven by its operator's keys.
class TwoCopiesTest : public SharedRegisterTest {
protected:
    PrivateRuntime runtime;
    pid_t windowManager = -1, second = -1;

    TwoCopiesTest() {
        windowManager = Spawn({"/usr/bin/openbox", "--sm-disable"});
        Pump(500);
    }
    ~TwoCopiesTest() override {
        for (pid_t pid : {second, windowManager}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            WaitExit(pid, 2000);
        }
    }
    // Starts the second copy and waits for its window.
    std::string StartSecond() {
        const std::string program = dir / "other/corvman";
        std::filesystem::create_directories(dir / "other");
        CopyProgram(BuildBin("corvman"), program);
        WriteBytes(dir / "other/CORVMAN.INI", "[RegistrationFile]\nFileName=" + Register() + "\n");
        second = Spawn({program});
        std::string window;
        EXPECT_TRUE(WaitUntil(
            [&] {
                window = Output("xdotool search --all --onlyvisible --pid " + std::to_string(second) +
                                " --name '^Corvane Manager$' 2>/dev/null | head -1");
                return !window.empty();
            },
            8000));
        Pump(500);
        return window;
    }
    // The second copy's operator: Find the ID, Enter puts its row on the
    // screen, Ctrl+S stores it, and Enter answers Yes to the overwrite question.
    void OverwriteInSecond(const std::string& window, const std::string& id) {
        Output("xdotool windowactivate --sync " + window);
        Pump(200);
        for (const std::string& keys :
             std::vector<std::string>{"key ctrl+f", "type " + id, "key Return", "key Return", "key ctrl+s"}) {
            Output("xdotool " + keys);
            Pump(250);
        }
        ASSERT_TRUE(
            WaitUntil([&] { return Output("xdotool getactivewindow getwindowname 2>/dev/null") == "Confirm"; }, 3000));
        Output("xdotool key Return");
    }
};

// Both copies had the register open before either stored: copy 1 adds a
// record, then copy 2 overwrites another. The file keeps both, and copy 1's
// list shows copy 2's change without a restart.
TEST_F(TwoCopiesTest, TwoCopiesLoadedBeforeEitherStoredKeepEachOthersChanges) {
    WriteRegister(SampleRegister(3));
    Start();
    const std::string window = StartSecond();
    ASSERT_FALSE(window.empty());

    // Under a window manager the keys go to the active window: make it this one.
    Output("xdotool search --all --onlyvisible --pid " + std::to_string(::getpid()) +
           " --name '^Corvane Manager$' | head -1 | xargs -r xdotool windowactivate --sync");
    Pump(300);
    StoreAs("x1");
    ASSERT_EQ(View()->EditRegID->GetValue(), "X1");
    OverwriteInSecond(window, "ID2");
    const std::string oldId2 = LinesOf(SampleRegister(3))[1];
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto lines = LinesOf(ReadBytes(Register()));
            return lines.size() == 4 && lines[1].rfind("\"ID2\",", 0) == 0 && lines[1] + "\n" != oldId2 + "\n";
        },
        5000))
        << ReadBytes(Register());
    const auto lines = LinesOf(ReadBytes(Register()));
    EXPECT_EQ(lines[3].rfind("\"X1\",", 0), 0u);
    // Copy 1's list took copy 2's new date of ID2.
    EXPECT_TRUE(WaitUntil([&] { return frame->Model().WrittenLine(1) + "\r" == lines[1]; }, 1500));
    EXPECT_EQ(Rows(), 4);
}

}  // namespace
}  // namespace corv::test
