// Runs the window tests inside a real wx application (under Xvfb in CI).
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <cstdlib>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// A failed wx assertion would open a modal dialog and hang a headless run.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << ": " << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start wx (no display?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    // Errors to stderr: a log box would wait for an answer nobody gives.
    delete wxLog::SetActiveTarget(new wxLogStderr);
#ifndef _WIN32
    // Keys for letters the test display's keyboard lacks, for the typing tests.
    // Mapped once this process holds the display open: a display that loses its
    // last client starts afresh, keyboard map included.
    if (std::system("xmodmap -e 'keycode 250 = eacute Eacute' -e 'keycode 251 = agrave Agrave'"
                    " -e 'keycode 252 = Cyrillic_zhe Cyrillic_ZHE' 2>/dev/null") != 0)
        fprintf(stderr, "xmodmap failed: typing tests of accented letters will fail\n");
#endif
#ifdef _WIN32
    // Windows dispatches the window's messages in wxYield only from within an
    // active event loop: one stands around the tests, as the program's would.
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
#endif
    wxYield();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
