// Start-up, its failure paths and close-down, in a real main window.
#include <wx/listctrl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "app/settings.h"
#include "gui_harness.h"
#include "register/ui/design_size.h"
#include "app/frame_list.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

using StartupTest = MainWindowTest;

// The register holds three sample rows before start-up, so the row count, the cell text and the
// status panel can all be checked against a known register. The size check passes for a maximized
// window, for exactly the listed size, or for any wider one.
TEST_F(StartupTest, FillsTheListFromTheDefaultRegister) {
    WriteRegister(SampleRegister(3));
    Start();
    EXPECT_EQ(frame->GetTitle(), "Corvane Manager");
    auto* list = frame->FrameList()->ListViewList;
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(1, 0), "ID2");
    EXPECT_EQ(list->GetItemText(1, 4), "user2@example.com");
    EXPECT_EQ(StatusText(0), " Registration List: 3 item(s)");
    EXPECT_EQ(StatusText(1), "");
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
    EXPECT_TRUE(frame->IsMaximized() || frame->GetSize() == wxSize(743, 544) || frame->GetSize().x > 743);

    // Captions and widths are read by the same column index, so both arrays must keep six entries
    // in the list's column order. Each expected width goes through DesignWidth on the list itself,
    // so the check holds at whatever font the desktop uses.
    const char* captions[] = {"Registration ID", "Reg-Date", "License Key", "Implementation", "E-mail Address", "Note"};
    // The designed widths, grown alike with the desktop's font.
    const int widths[] = {125, 70, 115, 85, 150, 10000};
    ASSERT_EQ(list->GetColumnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        EXPECT_EQ(column.GetText(), captions[c]);
        EXPECT_EQ(list->GetColumnWidth(c), DesignWidth(list, widths[c]));
    }
    EXPECT_TRUE(list->HasFlag(wxLC_VIRTUAL));
    EXPECT_FALSE(list->HasFlag(wxLC_SINGLE_SEL));
    EXPECT_FALSE(list->HasFlag(wxLC_EDIT_LABELS));
}

// With no settings file, start-up writes one that names the default register and creates the LOG
// folder, but it never creates the register itself. The list starts empty, and the status panel
// reads zero items.
TEST_F(StartupTest, NoSettingsFileCreatesItAndTheLogFolderButNoRegister) {
    Start();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "LOG"));
    EXPECT_FALSE(std::filesystem::exists(DefaultRegister()));
    EXPECT_EQ(ReadBytes(Bin("CORVMAN.INI")), "[RegistrationFile]\nFileName=" + DefaultRegister() + "\n");
    EXPECT_EQ(frame->Options().RegistrationFile, DefaultRegister());
    EXPECT_EQ(frame->FrameList()->ListViewList->GetItemCount(), 0);
    EXPECT_EQ(StatusText(0), " Registration List: 0 item(s)");
}

// The stale FileName is replaced by the default register both in Options and in the file. The
// comment line and the other section keep their bytes and their order. The two sample rows then
// load from the default register.
TEST_F(StartupTest, SettingNamingAMissingFileIsCorrectedSilently) {
    WriteRegister(SampleRegister(2));
    WriteBytes(Bin("CORVMAN.INI"),
               "; mine\n[RegistrationFile]\nFileName=/gone/REG.CSV\n[RegistrationApp]\nFileName=/bin/true\n");
    Start();  // a message box here would fail the test through the assert handler
    EXPECT_EQ(frame->Options().RegistrationFile, DefaultRegister());
    EXPECT_EQ(frame->Options().RegistrationApp, "/bin/true");
    EXPECT_EQ(ReadBytes(Bin("CORVMAN.INI")), "; mine\n[RegistrationFile]\nFileName=" + DefaultRegister() +
                                                 "\n[RegistrationApp]\nFileName=/bin/true\n");
    EXPECT_EQ(frame->FrameList()->ListViewList->GetItemCount(), 2);
}

// The configured path keeps its ".." segment: Options reports it unchanged, and the four rows
// still load through it.
TEST_F(StartupTest, SettingWithDotDotIsUsedAsWritten) {
    std::filesystem::create_directories(dir / "data");
    WriteBytes(dir / "data/mine.csv", SampleRegister(4));
    const std::string configured = dir / "bin/../data/mine.csv";
    WriteBytes(Bin("CORVMAN.INI"), "[RegistrationFile]\nFileName=" + configured + "\n");
    Start();
    EXPECT_EQ(frame->Options().RegistrationFile, configured);
    EXPECT_EQ(frame->FrameList()->ListViewList->GetItemCount(), 4);
}

// A folder at the settings path makes the write fail. LOG is removed first, so its absence
// afterwards shows that start-up stopped before creating it. The list stays empty, the panels stay
// blank, and the window keeps its design size instead of being maximized.
TEST_F(StartupTest, UnwritableSettingsFileSkipsTheRestOfStartup) {
    WriteRegister(SampleRegister(2));
    std::filesystem::create_directories(Bin("CORVMAN.INI"));  // a folder where the file should be
    std::filesystem::remove_all(dir / "LOG");
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Start(), ExpectBox(wxID_OK, box));
    EXPECT_EQ(box->caption, "Corvane Manager");
    EXPECT_EQ(box->message, "Unable to write to " + Bin("CORVMAN.INI") + ".");
    EXPECT_TRUE(box->style & wxICON_ERROR);
    EXPECT_TRUE(box->style & wxOK);
    EXPECT_FALSE(std::filesystem::exists(dir / "LOG"));
    EXPECT_EQ(frame->FrameList()->ListViewList->GetItemCount(), 0);
    EXPECT_EQ(StatusText(0), "");
    EXPECT_FALSE(frame->IsMaximized());
    EXPECT_EQ(frame->GetSize(), DesignSize(frame, wxSize(640, 452)));

    // The pointer coming onto the list (a control without a long hint) changes
    // no hint: the panels stay empty, wherever the pointer stood at start-up.
    const wxPoint onList = frame->FrameList()->ListViewList->GetScreenRect().GetPosition() + wxPoint(40, 40);
    // wxFindWindowAtPoint returns the window really under the point, which may be a child of the
    // list, so the enter handler is bound to that window.
    wxWindow* under = wxFindWindowAtPoint(onList);
    ASSERT_NE(under, nullptr);
    bool entered = false;
    // Skip passes the event on, so the frame's own hint handling still runs while the flag records
    // that the pointer arrived.
    under->Bind(wxEVT_ENTER_WINDOW, [&entered](wxMouseEvent& event) {
        event.Skip();
        entered = true;
    });
    wxUIActionSimulator sim;
    const wxSize screen = wxGetDisplaySize();
    // Moving to the far corner first makes sure an enter event fires, even if the pointer was
    // already over the list.
    sim.MouseMove(screen.x - 1, screen.y - 1);  // off the window first
    sim.MouseMove(onList);
    ASSERT_TRUE(WaitUntil([&] { return entered; }, 5000));
    EXPECT_EQ(StatusText(0), "");
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
}

// The default register path is made into a bound Unix socket, so opening it as a file fails.
// Start-up reports the failure in a box and then goes on with an empty list and the design size.
// The socket is closed only after Start returns, so the path stays a socket for the whole of
// start-up.
TEST_F(StartupTest, UnreadableRegisterIsReportedAndStartupGoesOnAsAFailure) {
    std::filesystem::create_directories(dir / "LOG");
    // A socket cannot be opened as a file, not even by root.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf copies the path into sun_path, bounded by its size and always NUL-terminated.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", DefaultRegister().c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(Start(), ExpectBox(wxID_OK, box));
    ::close(fd);
    EXPECT_EQ(box->message, "Cannot open file " + DefaultRegister() + ".");
    EXPECT_EQ(frame->FrameList()->ListViewList->GetItemCount(), 0);
    EXPECT_EQ(frame->GetSize(), DesignSize(frame, wxSize(640, 452)));
}

// The first Close starts closing and returns true. A second request, made while Closing is already
// true, returns false. Pump gives the frame time to be destroyed. Afterwards the settings file and
// the register must be byte-for-byte what they were before closing.
TEST_F(StartupTest, ClosingSavesNothingAndASecondRequestIsRefused) {
    WriteRegister(SampleRegister(2));
    Start();
    const std::string settings = ReadBytes(Bin("CORVMAN.INI"));
    EXPECT_FALSE(frame->Closing());
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(frame->Closing());
    EXPECT_FALSE(frame->Close());
    Pump(50);
    frame = nullptr;  // destroyed by closing
    EXPECT_EQ(ReadBytes(Bin("CORVMAN.INI")), settings);
    EXPECT_EQ(ReadBytes(DefaultRegister()), SampleRegister(2));
}

}  // namespace
}  // namespace corv::test
