// The Options dialog and what OK and Cancel do.
#include <wx/button.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "app/commands.h"
#include "app/option_dialog.h"
#include "gui_harness.h"
#include "register/ui/design_size.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

class OptionsTest : public MainWindowTest {
protected:
    // Opens Options through its menu command, types into the fields and answers.
    void RunOptions(const wxString& listFile, const wxString& appFile, int answer) {
        wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>([&](TFormOption* d) {
                          d->EditListFile->ChangeValue(listFile);
                          d->EditExternAppFile->ChangeValue(appFile);
                          return answer;
                      }));
        // A new register is read while the window answers: its rows are in within moments.
        EXPECT_TRUE(WaitUntil([this] { return !frame->RegisterLoading(); }, 10000));
    }
    long Rows() const { return frame->FrameList()->ListViewList->GetItemCount(); }
};

TEST_F(OptionsTest, DialogShowsTheSettingsAndItsControls) {
    Start();
    TFormOption* d = frame->FormOption();
    EXPECT_EQ(d->GetTitle(), "Options");
    EXPECT_GE(d->GetClientSize().x, DesignWidth(d, 411));
    EXPECT_GE(d->GetClientSize().y, DesignWidth(d, 288));
    EXPECT_EQ(d->ButtonOk->GetLabel(), "OK");
    EXPECT_EQ(d->ButtonCancel->GetLabel(), "Cancel");
    EXPECT_EQ(d->ButtonHelp->GetLabel(), "&Help");
    EXPECT_EQ(d->GetEscapeId(), wxID_CANCEL);
    EXPECT_EQ(d->GetDefaultItem(), d->ButtonOk);
    // OK, Cancel and Help stand in one row, in that order.
    EXPECT_LT(d->ButtonOk->GetPosition().x, d->ButtonCancel->GetPosition().x);
    EXPECT_LT(d->ButtonCancel->GetPosition().x, d->ButtonHelp->GetPosition().x);
    EXPECT_EQ(d->ButtonOk->GetPosition().y, d->ButtonHelp->GetPosition().y);

    wxString shownList;
    wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>([&](TFormOption* dialog) {
                      shownList = dialog->EditListFile->GetValue();
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(shownList, DefaultRegister());
}

TEST_F(OptionsTest, OkWithANewExistingFileReloadsAndWritesBothSettings) {
    WriteRegister(SampleRegister(2));
    WriteBytes(dir / "other.csv", SampleRegister(5));
    Start();
    RunOptions(dir / "other.csv", " /opt/app ", wxID_OK);
    EXPECT_EQ(Rows(), 5);
    EXPECT_EQ(StatusText(0), " Registration List: 5 item(s)");
    EXPECT_EQ(frame->Options().RegistrationApp, " /opt/app ");
    const std::string eol = kLineEnd;  // a new settings file ends its lines as the system's own do
    EXPECT_EQ(ReadBytes(Bin("CORVMAN.INI")), "[RegistrationFile]" + eol + "FileName=" + (dir / "other.csv") + eol +
                                                 "[RegistrationApp]" + eol + "FileName= /opt/app " + eol);
}

#ifndef _WIN32  // two names that differ in case alone are one file on Windows
TEST_F(OptionsTest, UnchangedPathDoesNotReloadButACaseOnlyChangeDoes) {
    std::filesystem::create_directories(dir / "data");
    WriteBytes(dir / "data/Reg.csv", SampleRegister(2));
    WriteBytes(dir / "data/reg.csv", SampleRegister(3));
    WriteBytes(Bin("CORVMAN.INI"), "[RegistrationFile]\nFileName=" + (dir / "data/Reg.csv") + "\n");
    Start();
    ASSERT_EQ(Rows(), 2);
    WriteBytes(dir / "data/Reg.csv", SampleRegister(4));  // changed behind our back
    RunOptions(dir / "data/Reg.csv", "", wxID_OK);
    EXPECT_EQ(Rows(), 2);
    RunOptions(dir / "data/reg.csv", "", wxID_OK);
    EXPECT_EQ(Rows(), 3);
}
#endif

TEST_F(OptionsTest, NewPathWithoutAFileKeepsTheListAndTheNextWriteGoesThere) {
    WriteRegister(SampleRegister(2));
    Start();
    RunOptions(dir / "new.csv", "", wxID_OK);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(frame->Options().RegistrationFile, dir / "new.csv");
    ClickRow(1);
    TypeInto(frame->FrameView()->EditRegID, "id3");
    Command(ID_SAVE);
    const std::string written = ReadBytes(dir / "new.csv");
    EXPECT_EQ(written.substr(0, SampleRegister(2).size()), SampleRegister(2));
    EXPECT_EQ(written.rfind("\"ID3\",", 0 + SampleRegister(2).size()), SampleRegister(2).size());
    EXPECT_EQ(Rows(), 3);
}

#ifndef _WIN32
// A new path whose folder cannot be looked up (here a link to itself; a share
// whose server is down alike) is no register to read: the list stays, untold.
TEST_F(OptionsTest, NewPathInAFolderThatCannotBeReachedKeepsTheList) {
    WriteRegister(SampleRegister(2));
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    Start();
    RunOptions(dir / "loop/new.csv", "", wxID_OK);  // a message box here would fail the test
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(frame->Options().RegistrationFile, dir / "loop/new.csv");
    EXPECT_EQ(StatusText(0), " Registration List: 2 item(s)");
}
#endif

TEST_F(OptionsTest, CancelTakesNothing) {
    WriteRegister(SampleRegister(2));
    WriteBytes(dir / "other.csv", SampleRegister(5));
    Start();
    const std::string settings = ReadBytes(Bin("CORVMAN.INI"));
    RunOptions(dir / "other.csv", "/opt/app", wxID_CANCEL);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(frame->Options().RegistrationFile, DefaultRegister());
    EXPECT_EQ(frame->Options().RegistrationApp, "");
    EXPECT_EQ(ReadBytes(Bin("CORVMAN.INI")), settings);
}

TEST_F(OptionsTest, UnwritableSettingsAtOkReportsAndDoesNotReload) {
    WriteRegister(SampleRegister(2));
    WriteBytes(dir / "other.csv", SampleRegister(5));
    Start();
    std::filesystem::remove(Bin("CORVMAN.INI"));
    std::filesystem::create_directories(Bin("CORVMAN.INI"));
    auto box = std::make_shared<ShownBox>();
    wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>([&](TFormOption* d) {
                      d->EditListFile->ChangeValue(dir / "other.csv");
                      return wxID_OK;
                  }),
                  ExpectBox(wxID_OK, box));
    EXPECT_EQ(box->message, "Unable to write to " + Bin("CORVMAN.INI") + ".");
    EXPECT_EQ(frame->Options().RegistrationFile, dir / "other.csv");
    EXPECT_EQ(Rows(), 2);
}

TEST_F(OptionsTest, BrowseButtonsFillTheirFieldWithTheChosenFile) {
    Start();
    dialogs.files = {wxString(dir / "picked.DAT"), std::nullopt, wxString("/usr/bin/tool")};
    wxString list, app;
    wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>([&](TFormOption* d) {
                      auto click = [](wxButton* b) {
                          wxCommandEvent e(wxEVT_BUTTON, b->GetId());
                          e.SetEventObject(b);
                          b->ProcessWindowEvent(e);
                      };
                      click(d->ButtonListBrowse);
                      // Its folder is asked off the window's thread: the file dialog opens on the answer.
                      EXPECT_TRUE(WaitUntil([&] { return dialogs.folders.size() == 1; }, 10000));
                      d->EditExternAppFile->ChangeValue("kept");
                      click(d->ButtonExternAppBrowse);  // cancelled: field unchanged
                      list = d->EditListFile->GetValue();
                      app = d->EditExternAppFile->GetValue();
                      click(d->ButtonExternAppBrowse);
                      app += "|" + d->EditExternAppFile->GetValue();
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(list, dir / "picked.DAT");
    EXPECT_EQ(app, "kept|/usr/bin/tool");
    ASSERT_EQ(dialogs.filters.size(), 3u);
    EXPECT_EQ(dialogs.filters[0], "Registration List files|*.DAT");
    EXPECT_TRUE(dialogs.filters[1].StartsWith("Application|*.EXE"));
    // Each browse opens in the folder of the file its field names (none for a
    // bare name); only the register may be a new file.
    ASSERT_EQ(dialogs.folders.size(), 3u);
    EXPECT_EQ(dialogs.folders[0], wxString(dir / "bin/../LOG"));
    EXPECT_EQ(dialogs.folders[1], "");
    EXPECT_EQ(dialogs.folders[2], "");
    EXPECT_EQ(dialogs.mayBeNew, (std::vector<bool>{true, false, false}));
}

// The folder a "..." click asks for lies on a share that does not answer:
// the click returns at once and the dialog goes on answering, a second click
// takes the place of the first, and the file dialog opens once, when the
// folder answers, in that folder.
TEST_F(OptionsTest, BrowseOnAFolderThatDoesNotAnswerLeavesTheDialogAnswering) {
    Start();
    dialogs.files = {wxString(dir / "picked.DAT")};
    auto release = std::make_shared<std::promise<void>>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    size_t openedWhileHeld = 99;
    wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>([&](TFormOption* d) {
                      d->duringFolderCheck = [opened = release->get_future().share(), asked] {
                          ++*asked;
                          opened.wait();
                      };
                      auto click = [](wxButton* b) {
                          wxCommandEvent e(wxEVT_BUTTON, b->GetId());
                          e.SetEventObject(b);
                          b->ProcessWindowEvent(e);
                      };
                      click(d->ButtonListBrowse);  // returns at once
                      EXPECT_TRUE(WaitUntil([&] { return asked->load() == 1; }, 10000));
                      click(d->ButtonListBrowse);
                      EXPECT_TRUE(WaitUntil([&] { return asked->load() == 2; }, 10000));
                      Pump(100);
                      openedWhileHeld = dialogs.folders.size();
                      release->set_value();
                      EXPECT_TRUE(WaitUntil([&] { return !dialogs.folders.empty(); }, 10000));
                      Pump(200);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(openedWhileHeld, 0u);
    ASSERT_EQ(dialogs.folders.size(), 1u) << "the first click opened a dialog too";
    EXPECT_EQ(dialogs.folders[0], wxString(dir / "bin/../LOG"));
}

}  // namespace
}  // namespace corv::test
