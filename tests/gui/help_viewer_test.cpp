// The help viewer: formatted pages out of the compiled help file, its contents,
// links, Back and Forward (by the keys too), the page's headings and links and
// Tab through the links, search, what it says of a missing file or page; and
// F1 in the real window reaching it.
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/notebook.h>

#include <cctype>
#include <csignal>

#include "gui_harness.h"
#include "helpviewer/help_frame.h"
#include "process_harness.h"

// Texts in a failure's message as text, not as their characters' codes.
static void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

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

// The page's text, headings and links as readers and the keyboard get them:
// the text is the window's own; each heading and link is where that text has it.
TEST_F(HelpViewerTest, EveryPagesHeadingsAndLinksAreWhereItsTextHasThem) {
    struct Case {
        std::string page;
        std::vector<std::pair<int, wxString>> headings;
        std::vector<std::pair<wxString, wxString>> links;  // text, target
    };
    const std::vector<Case> cases = {
        {"Corvane Manager.htm",
         {{1, "Corvane Manager"}, {2, "The main window"}, {2, "Settings"}, {2, "Where the files live"}},
         {{"Registration List", "Corvane Manager - Registration List.htm"},
          {"Note", "Corvane Manager - Note.htm"},
          {"E-mail", "Corvane Manager - E-mail.htm"},
          {"Options", "Corvane Manager - Options.htm"}}},
        {"Corvane Manager - Registration List.htm",
         {{1, "Registration List"}, {2, "Commands"}},
         {{"E-mail", "Corvane Manager - E-mail.htm"}}},
        {"Corvane Manager - E-mail.htm", {{1, "E-mail pane"}, {2, "Send"}}, {}},
    };
    for (const Case& c : cases) {
        viewer->Open(Parameter(c.page));
        const PageOutline& outline = viewer->Outline();
        EXPECT_EQ(outline.text, Shown()) << c.page;
        std::vector<std::pair<int, wxString>> headings;
        for (const auto& h : outline.headings) headings.emplace_back(h.level, outline.TextOf(h.start, h.end));
        EXPECT_EQ(headings, c.headings) << c.page;
        std::vector<std::pair<wxString, wxString>> links;
        for (const auto& l : outline.links) {
            links.emplace_back(outline.TextOf(l.start, l.end), l.href);
            EXPECT_FALSE(outline.PageRect(l.start, l.end).IsEmpty()) << l.href;
        }
        EXPECT_EQ(links, c.links) << c.page;
    }
}

// What the headings are taken from: the source's h1..h6, their words as shown.
TEST(PageHeadings, AreTheSourcesH1ToH6WithTheirWordsAsShown) {
    const wxString source =
        "<html><head><title>T</title></head><body><hr><H2 class=\"x\">Fish &amp; <b>chips</b>\n  today</H2>"
        "<p>a <header>not one</header></p><h7>no</h7><h6>&#65;&#x42;&nbsp;c</h6><h3>open to the end";
    const std::vector<std::pair<int, wxString>> expected = {
        {2, "Fish & chips today"}, {6, "AB c"}, {3, "open to the end"}};
    EXPECT_EQ(HeadingsIn(source), expected);
}

TEST_F(HelpViewerTest, AltLeftAndAltRightGoBackAndForwardByTheKeys) {
    viewer->Open(kHelpFile);
    ClickLink("Corvane Manager - Options.htm");
    ASSERT_TRUE(Shown().StartsWith("Options"));
    viewer->Raise();
    viewer->ContentsList()->SetFocus();  // anywhere in the window, not only on the page
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->ContentsList(); }, 5000));
    wxUIActionSimulator sim;
    sim.Char(WXK_LEFT, wxMOD_ALT);
    EXPECT_TRUE(WaitUntil([&] { return Shown().StartsWith("Corvane Manager"); }, 5000)) << Shown().Left(40);
    EXPECT_EQ(viewer->ContentsList()->GetSelection(), 0);  // the list follows the page, not the key
    viewer->Page()->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->Page(); }, 5000));
    sim.Char(WXK_RIGHT, wxMOD_ALT);
    EXPECT_TRUE(WaitUntil([&] { return Shown().StartsWith("Options"); }, 5000)) << Shown().Left(40);
    EXPECT_FALSE(viewer->CanGoForward());
    // In the search field, on its own tab: the keys go back, not along the field's text.
    static_cast<wxNotebook*>(viewer->ContentsList()->GetParent())->SetSelection(1);
    viewer->SearchBox()->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->SearchBox(); }, 5000));
    sim.Char(WXK_LEFT, wxMOD_ALT);
    EXPECT_TRUE(WaitUntil([&] { return Shown().StartsWith("Corvane Manager"); }, 5000)) << Shown().Left(40);
}

TEST_F(HelpViewerTest, TabWalksThePagesLinksMarkedAndEnterFollowsTheOneItIsOn) {
    viewer->Open(kHelpFile);
    viewer->Raise();
    viewer->Page()->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->Page(); }, 5000));
    ASSERT_EQ(viewer->FocusedLink(), -1);
    wxUIActionSimulator sim;
    const auto onLink = [&](int link) { return WaitUntil([&] { return viewer->FocusedLink() == link; }, 5000); };
    sim.Char(WXK_TAB);
    ASSERT_TRUE(onLink(0));
    EXPECT_EQ(viewer->Page()->SelectionToText(), "Registration List");  // marked as the page's selection
    sim.Char(WXK_TAB);
    ASSERT_TRUE(onLink(1));
    EXPECT_EQ(viewer->Page()->SelectionToText(), "Note");
    sim.Char(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(onLink(0));
    EXPECT_EQ(viewer->Page()->SelectionToText(), "Registration List");
    EXPECT_EQ(wxWindow::FindFocus(), viewer->Page());
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return Shown().StartsWith("Registration List"); }, 5000)) << Shown().Left(40);
    EXPECT_EQ(viewer->FocusedLink(), -1);  // the new page: on none of its links yet
    EXPECT_EQ(wxWindow::FindFocus(), viewer->Page());

    // Past the last link, Tab leaves the page for the next control; Shift+Tab from
    // the page itself leaves it the other way.
    sim.Char(WXK_TAB);  // the Registration List page has one link
    ASSERT_TRUE(onLink(0));
    sim.Char(WXK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() != viewer->Page(); }, 5000));
    EXPECT_EQ(viewer->FocusedLink(), -1);
    EXPECT_EQ(viewer->Page()->SelectionToText(), "");
    viewer->Page()->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->Page(); }, 5000));
    sim.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() != viewer->Page(); }, 5000));
    EXPECT_EQ(viewer->FocusedLink(), -1);
}

// The page's own quick keys: H and Shift+H go from the reading place to the
// next and previous heading, K and Shift+K from link to link as Tab does; past
// the last or first they stay (shown by the key after, which steps back one).
// In the search field the letters are typed.
TEST_F(HelpViewerTest, HAndKGoByHeadingsAndLinksOnThePageAndStayAtTheEnds) {
    viewer->SetClientSize(viewer->GetMinClientSize());  // the page taller than its window
    ASSERT_TRUE(WaitUntil([&] { return viewer->GetClientSize() == viewer->GetMinClientSize(); }, 5000));
    viewer->Open(kHelpFile);
    viewer->Raise();
    viewer->Page()->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->Page(); }, 5000));
    const PageOutline& outline = viewer->Outline();
    ASSERT_EQ(outline.headings.size(), 4u);
    ASSERT_EQ(outline.links.size(), 4u);
    ASSERT_EQ(viewer->ReadingPlace(), 0);
    ASSERT_EQ(outline.headings[0].start, 0);  // the page opens on its first heading
    wxUIActionSimulator sim;
    // Keys as letters, a capital one with Shift.
    const auto press = [&](const std::string& keys) {
        for (char key : keys) sim.Char(std::toupper(key), std::isupper(key) ? wxMOD_SHIFT : wxMOD_NONE);
    };
    const auto at = [&](long start, int link) {
        return WaitUntil([&] { return viewer->ReadingPlace() == start && viewer->FocusedLink() == link; }, 5000);
    };
    // Whether a heading is wholly in the part of the page shown.
    const auto shown = [&](size_t h) {
        const wxRect rect = outline.PageRect(outline.headings[h].start, outline.headings[h].end);
        int unitX = 1, unitY = 1, x = 0, y = 0;
        viewer->Page()->GetScrollPixelsPerUnit(&unitX, &unitY);
        viewer->Page()->GetViewStart(&x, &y);
        const int top = y * unitY;
        return !rect.IsEmpty() && rect.GetTop() >= top && rect.GetBottom() <= top + viewer->Page()->GetClientSize().y;
    };
    ASSERT_FALSE(shown(3));  // the last heading is below the part shown at first
    const std::vector<std::pair<std::string, size_t>> headingSteps = {
        {"h", 1}, {"h", 2}, {"h", 3}, {"hH", 2}, {"H", 1}, {"H", 0}, {"Hh", 1}};
    for (const auto& [keys, heading] : headingSteps) {
        press(keys);
        EXPECT_TRUE(at(outline.headings[heading].start, -1))
            << keys << " to heading " << heading << ": at " << viewer->ReadingPlace();
        EXPECT_TRUE(shown(heading)) << keys << " to heading " << heading;
    }
    // On a heading, K goes to the first link after it; H leaves the link for the next heading.
    size_t after = 0;
    while (after < outline.links.size() && outline.links[after].start <= outline.headings[1].start) ++after;
    ASSERT_LT(after, outline.links.size());
    press("k");
    EXPECT_TRUE(at(outline.links[after].start, static_cast<int>(after))) << "at " << viewer->ReadingPlace();
    EXPECT_EQ(viewer->Page()->SelectionToText(), outline.TextOf(outline.links[after].start, outline.links[after].end));
    size_t next = 0;
    while (next < outline.headings.size() && outline.headings[next].start <= outline.links[after].start) ++next;
    ASSERT_LT(next, outline.headings.size());
    press("h");
    EXPECT_TRUE(at(outline.headings[next].start, -1)) << "at " << viewer->ReadingPlace();
    EXPECT_EQ(viewer->Page()->SelectionToText(), "");

    viewer->Open(kHelpFile);  // from the top again: the links from the first, as Tab goes
    ASSERT_EQ(viewer->ReadingPlace(), 0);
    const std::vector<std::pair<std::string, int>> linkSteps = {
        {"k", 0}, {"k", 1}, {"K", 0}, {"Kk", 1}, {"kk", 3}, {"kK", 2}};
    for (const auto& [keys, link] : linkSteps) {
        press(keys);
        EXPECT_TRUE(at(outline.links[static_cast<size_t>(link)].start, link))
            << keys << " to link " << link << ": on " << viewer->FocusedLink() << " at " << viewer->ReadingPlace();
        EXPECT_EQ(viewer->Page()->SelectionToText(),
                  outline.TextOf(outline.links[static_cast<size_t>(link)].start,
                                 outline.links[static_cast<size_t>(link)].end));
    }
    // K past the last stays on it (Shift+Tab then goes to the one before), never
    // leaving the link or the page as Tab does.
    press("k");
    ASSERT_TRUE(at(outline.links[3].start, 3));
    press("k");
    sim.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(at(outline.links[2].start, 2)) << "on " << viewer->FocusedLink();
    EXPECT_EQ(wxWindow::FindFocus(), viewer->Page());

    const long place = viewer->ReadingPlace();
    static_cast<wxNotebook*>(viewer->ContentsList()->GetParent())->SetSelection(1);
    viewer->SearchBox()->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == viewer->SearchBox(); }, 5000));
    press("hKkH");
    EXPECT_TRUE(WaitUntil([&] { return viewer->SearchBox()->GetValue() == "hKkH"; }, 5000))
        << viewer->SearchBox()->GetValue();
    EXPECT_EQ(viewer->ReadingPlace(), place);
    EXPECT_EQ(viewer->FocusedLink(), -1);  // the page lost the keyboard, and with it its link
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
