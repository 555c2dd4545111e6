// The help viewer: formatted pages out of the compiled help file, its contents,
// links, Back and Forward, search, what it says of a missing file or page; and
// F1 in the real window reaching it.
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>

#include <csignal>

#include "gui_harness.h"
#include "helpviewer/help_frame.h"
#include "process_harness.h"

namespace corv::test {
namespace {

const std::string kHelpFile = BuildBin("../Help/Orrin.chm");

std::string Parameter(const std::string& page) { return "mk:@MSITStore:" + kHelpFile + "::/" + page; }

class HelpViewerTest : public ::testing::Test {
protected:
    HelpFrame* viewer = new HelpFrame;
    HelpViewerTest() {
        viewer->Show();
        Pump(100);
    }
    ~HelpViewerTest() override {
        if (viewer) viewer->Destroy();
        Pump(20);
    }
    wxString Shown() const { return viewer->Page()->ToText().Trim(false); }
    void ClickLink(const wxString& href) {
        wxHtmlLinkInfo info(href);
        wxHtmlLinkEvent event(viewer->Page()->GetId(), info);
        event.SetEventObject(viewer->Page());
        viewer->Page()->ProcessWindowEvent(event);
        Pump(50);
    }
};

TEST_F(HelpViewerTest, EscClosesTheViewer) {
    viewer->Open(Parameter("Corvane Manager - Registration List.htm"));
    viewer->Raise();
    viewer->Page()->SetFocus();
    Pump(100);
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    Pump(150);
    EXPECT_TRUE(viewer->IsBeingDeleted());
    viewer = nullptr;  // closed: it goes with the next idle time
    Pump(50);
}

TEST_F(HelpViewerTest, EveryPageIsShownFormattedFromItsParameter) {
    struct Case {
        std::string page;
        wxString heading;
    };
    const std::vector<Case> cases = {
        {"Corvane Manager.htm", "Corvane Manager"},
        {"Corvane Manager - Registration List.htm", "Registration List"},
        {"Corvane Manager - Options.htm", "Options"},
        {"Corvane Manager - Note.htm", "Note pane"},
        {"Corvane Manager - E-mail.htm", "E-mail pane"},
    };
    for (const Case& c : cases) {
        viewer->Open(Parameter(c.page));
        const wxString text = Shown();
        EXPECT_TRUE(text.StartsWith(c.heading)) << c.page << ": [" << text.Left(80) << "]";
        EXPECT_FALSE(text.Contains("<")) << c.page;
        EXPECT_EQ(viewer->CurrentPage(), "/" + c.page);
        EXPECT_EQ(viewer->GetTitle(), c.page.substr(0, c.page.size() - 4));  // the page's own title
    }
    // The contents list is the help file's own, and follows the page shown.
    ASSERT_EQ(viewer->ContentsList()->GetCount(), 5u);
    EXPECT_EQ(viewer->ContentsList()->GetString(1), "Registration List");
    EXPECT_EQ(viewer->ContentsList()->GetSelection(), 4);
}

TEST_F(HelpViewerTest, LinksBackForwardAndSearch) {
    viewer->Open(kHelpFile);  // the help file alone: its start page
    EXPECT_TRUE(Shown().StartsWith("Corvane Manager"));
    ClickLink("Corvane Manager - Options.htm");
    EXPECT_TRUE(Shown().StartsWith("Options"));
    ClickLink("Corvane%20Manager%20-%20Note.htm");
    EXPECT_TRUE(Shown().StartsWith("Note pane"));
    viewer->GoBack();
    EXPECT_TRUE(Shown().StartsWith("Options"));
    viewer->GoBack();
    EXPECT_TRUE(Shown().StartsWith("Corvane Manager"));
    EXPECT_FALSE(viewer->CanGoBack());
    viewer->GoForward();
    EXPECT_TRUE(Shown().StartsWith("Options"));

    viewer->Search("messenger");
    std::vector<wxString> found;
    for (unsigned i = 0; i < viewer->SearchResults()->GetCount(); ++i)
        found.push_back(viewer->SearchResults()->GetString(i));
    EXPECT_NE(std::find(found.begin(), found.end(), "E-mail"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), "Options"), found.end());
}

TEST_F(HelpViewerTest, AMissingFileOrPageIsSaidSo) {
    viewer->Open("mk:@MSITStore:/no/such/Orrin.chm::/Corvane Manager.htm");
    EXPECT_TRUE(Shown().Contains("Cannot open the help file /no/such/Orrin.chm")) << Shown();
    viewer->Open(Parameter("No such page.htm"));
    EXPECT_TRUE(Shown().Contains("holds no page No such page.htm")) << Shown();
}

// The real program and the real viewer: F1 on the list opens the Registration
// List page in the viewer's window; a second request reuses that window.
TEST(HelpViewerProcess, F1OnTheListReachesTheViewerAtItsPage) {
    TempDir dir;
    PrivateRuntime runtime;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "Help");
    CopyProgram(BuildBin("corvman"), dir / "bin/corvman");
    CopyProgram(BuildBin("corvhelp"), dir / "bin/corvhelp");
    std::filesystem::copy_file(kHelpFile, dir / "Help/Orrin.chm");
    const pid_t wm = Spawn({"/usr/bin/openbox", "--sm-disable"});
    Pump(400);
    const pid_t program = Spawn({dir / "bin/corvman"});
    const auto window = [](const std::string& name) {
        return CommandOutput("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null");
    };
    ASSERT_TRUE(WaitUntil([&] { return !window("^Corvane Manager$").empty(); }, 8000));
    Pump(500);
    // Click into the list, then F1, as the operator does.
    const std::string id = window("^Corvane Manager$").substr(0, window("^Corvane Manager$").find('\n'));
    EXPECT_EQ(std::system(("xdotool windowactivate --sync " + id + " && xdotool mousemove --window " + id +
                           " 700 300 click 1 && sleep 0.3 && xdotool key F1")
                              .c_str()),
              0);
    EXPECT_TRUE(WaitUntil([&] { return !window("^Corvane Manager - Registration List$").empty(); }, 8000));
    // Contents: the same window, now at the start page.
    EXPECT_EQ(
        std::system(
            ("xdotool windowactivate --sync " + id + " && xdotool key alt+h && sleep 0.3 && xdotool key c").c_str()),
        0);
    // The viewer's window leaves the Registration List page for the start page.
    EXPECT_TRUE(WaitUntil([&] { return window("^Corvane Manager - Registration List$").empty(); }, 4000));
    Pump(500);
    EXPECT_EQ(runtime.Servers("corvhelp").size(), 1u);
    for (pid_t pid : runtime.Servers("corvhelp")) ::kill(pid, SIGTERM);
    ::kill(program, SIGTERM);
    WaitExit(program, 3000);
    ::kill(wm, SIGTERM);
    WaitExit(wm, 2000);
}

}  // namespace
}  // namespace corv::test
