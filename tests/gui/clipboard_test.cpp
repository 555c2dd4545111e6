// Paste's state while another program owns the clipboard: it follows what the
// owner offers and who owns it, and finding it out never waits for the owner
// nor runs the window's handlers again inside one of them. A wx assertion is a
// failure of these tests (gui_main.cpp); the program itself shows it in a box,
// which the last test looks for.
#include <signal.h>
#include <sys/stat.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/frame_list.h"
#include "app/frame_view.h"
#include "gui_harness.h"
#include "process_harness.h"

namespace corv::test {
namespace {

// Another program on the display that takes the clipboard and holds it until
// it is stopped or another program takes it; it answers every request after
// answerDelayMs, as a busy program would.
class ClipboardOwner {
public:
    ClipboardOwner(const std::string& folder, const std::string& kind, const std::string& text, int answerDelayMs) {
        static int started = 0;
        const std::string ready = folder + "/clipboard-owner-" + std::to_string(++started);
        m_pid = Spawn({BuildBin("corv_test_clipboard_owner"), ready, kind, text, std::to_string(answerDelayMs)});
        m_owns = WaitUntil([&] { return std::filesystem::exists(ready); }, 10000);
    }
    ~ClipboardOwner() { Stop(); }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool Owns() const { return m_owns; }
    // Ends the program; the clipboard is then nobody's.
    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        WaitExit(m_pid, 5000);
        m_pid = -1;
    }
    // Whether it still runs (it ends when another program takes the clipboard).
    bool Running() {
        if (m_pid > 0 && WaitExit(m_pid, 0)) m_pid = -1;
        return m_pid > 0;
    }

private:
    pid_t m_pid = -1;
    bool m_owns = false;
};

class ClipboardTest : public MainWindowTest {
protected:
    wxTextCtrl* IdField() const { return frame->FrameView()->EditRegID; }

    // The toolbar's Paste button, as the window's idle time leaves it.
    bool PasteButtonEnabled() const {
        auto* bar = wxDynamicCast(wxWindow::FindWindowByName("ToolBar1", frame), wxToolBar);
        return bar && bar->GetToolEnabled(wxID_PASTE);
    }

    // Opens the Edit menu with Alt+E, reads its Paste item and closes it with Escape.
    bool PasteItemEnabledInOpenMenu() {
        int opened = 0;
        auto count = [&](wxMenuEvent& event) {
            event.Skip();
            ++opened;
        };
        frame->Bind(wxEVT_MENU_OPEN, count);
        wxUIActionSimulator sim;
        sim.Char('e', wxMOD_ALT);
        const bool open = WaitUntil([&] { return opened > 0; }, 3000);
        Pump(100);
        const bool enabled = frame->GetMenuBar()->IsEnabled(wxID_PASTE);
        sim.Char(WXK_ESCAPE);
        Pump(100);
        frame->Unbind(wxEVT_MENU_OPEN, count);
        EXPECT_TRUE(open) << "Alt+E did not open the Edit menu";
        return enabled;
    }

    bool WaitForPasteButton(bool enabled, int ms = 5000) {
        return WaitUntil([&] { return PasteButtonEnabled() == enabled; }, ms);
    }
};

TEST_F(ClipboardTest, PasteFollowsWhatTheClipboardsOwnerOffersAndWhoOwnsIt) {
    WriteRegister(SampleRegister(3));
    Start();
    TypeInto(IdField(), "");
    ASSERT_EQ(wxWindow::FindFocus(), IdField());

    ClipboardOwner first(dir.Path(), "text", "ID042", 0);
    ASSERT_TRUE(first.Owns());
    EXPECT_TRUE(WaitForPasteButton(true)) << "text on the clipboard, Paste disabled";
    EXPECT_TRUE(PasteItemEnabledInOpenMenu());

    // A program that takes the clipboard with a picture only: nothing to paste.
    ClipboardOwner picture(dir.Path(), "picture", "", 0);
    ASSERT_TRUE(picture.Owns());
    EXPECT_TRUE(WaitUntil([&] { return !first.Running(); }, 5000)) << "the first owner kept the clipboard";
    EXPECT_TRUE(WaitForPasteButton(false)) << "a picture on the clipboard, Paste enabled";
    EXPECT_FALSE(PasteItemEnabledInOpenMenu());

    // Text from another program again: Paste is enabled and pastes that text.
    ClipboardOwner second(dir.Path(), "text", "ID077", 0);
    ASSERT_TRUE(second.Owns());
    EXPECT_TRUE(WaitForPasteButton(true)) << "new text on the clipboard, Paste disabled";
    EXPECT_TRUE(PasteItemEnabledInOpenMenu());
    wxUIActionSimulator sim;
    sim.Char('v', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil([&] { return IdField()->GetValue() == "ID077"; }, 5000)) << IdField()->GetValue();

    // The owner ends: the clipboard is empty.
    second.Stop();
    EXPECT_TRUE(WaitForPasteButton(false)) << "the clipboard's owner ended, Paste still enabled";
    EXPECT_FALSE(PasteItemEnabledInOpenMenu());

    // Outside a field there is nothing to paste into, text or not.
    ClipboardOwner third(dir.Path(), "text", "ID078", 0);
    ASSERT_TRUE(third.Owns());
    EXPECT_TRUE(WaitForPasteButton(true));
    ClickRow(0);
    EXPECT_TRUE(WaitForPasteButton(false)) << "Paste enabled with the focus in the list";
}

// A busy owner answers seconds late. Meanwhile the window's update-UI runs
// again and again: from idle time, from the Edit menu opened by key, and from
// within another pass (the program's timers and the accessibility bridge's
// calls run while an update-UI handler waits for the clipboard, and with them
// a second pass). Paste's state is never the clipboard opened and waited for
// there, so no pass waits for the owner or finds the clipboard opened or
// closed under it (a wx assertion).
TEST_F(ClipboardTest, PasteStateNeverWaitsForABusyClipboardOwner) {
    WriteRegister(SampleRegister(20));
    Start();
    TypeInto(IdField(), "");
    ClipboardOwner busy(dir.Path(), "text", "ID042", 2000);
    ASSERT_TRUE(busy.Owns());

    using Clock = std::chrono::steady_clock;
    int passesWithin = 0;
    wxTimer another;
    another.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++passesWithin;
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    });
    another.StartOnce(200);
    const auto before = Clock::now();
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    EXPECT_LT(took.count(), 500) << "Paste's update-UI waited for the clipboard's owner";
    EXPECT_EQ(passesWithin, 0) << "another update-UI pass ran inside Paste's";
    EXPECT_TRUE(WaitUntil([&] { return passesWithin > 0; }, 5000));

    // Once the owner has answered, Paste follows.
    EXPECT_TRUE(WaitForPasteButton(true, 10000)) << "the busy owner's text never enabled Paste";
    EXPECT_TRUE(PasteItemEnabledInOpenMenu());
}

// The program itself, with its own handling of a failed assertion (a box of
// its own): a register that cannot be read is told in a box over the window at
// start, while another program owns the clipboard and answers late. The box
// comes up alone and the program reports no failed assertion.
TEST(ClipboardProcess, ABoxAtStartWhileABusyProgramOwnsTheClipboardIsTheOnlyOne) {
    TempDir dir;
    PrivateRuntime runtime;
    ClipboardOwner busy(dir.Path(), "text", "ID042", 2000);
    ASSERT_TRUE(busy.Owns());
    const std::string program = dir / "bin/corvman";
    CopyProgram(BuildBin("corvman"), program);
    const std::string fifo = dir / "register.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteBytes(dir / "bin/CORVMAN.INI", "[RegistrationFile]\nFileName=" + fifo + "\n");
    const std::string errors = dir / "errors.txt";
    const pid_t pid = Spawn({"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", program, errors});
    const std::string windows = "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    auto count = [&] {
        int n = 0;
        std::istringstream list(CommandOutput(windows));
        for (std::string w; list >> w;) ++n;
        return n;
    };
    // The window and the box; then time for the owner to answer what was asked meanwhile.
    EXPECT_TRUE(WaitUntil([&] { return count() >= 2; }, 10000)) << "no box over the window";
    Pump(4000);
    EXPECT_EQ(count(), 2) << "a box besides the register's";
    const std::string told = ReadBytes(errors);
    EXPECT_TRUE(told.find("assert") == std::string::npos) << told;
    ::kill(pid, SIGTERM);
    WaitExit(pid, 3000);
}

}  // namespace
}  // namespace corv::test
