// F1, the help menu, the About box and the Registration Application, with the
// desktop replaced by a recorder.
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/option_dialog.h"
#include <wx/hyperlink.h>

#include "gui_harness.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"

namespace corv::test {
namespace {

// Fixture for the help tests: each helper clears or reads the recorded shell, so a test reads only
// what its own last action asked the desktop for.
class HelpTest : public MainWindowTest {
protected:
    // One simulator shared by F1On and the Options dialog's handler, both of which press F1
    // through it.
    wxUIActionSimulator sim;

    // F1 with the focus on window; the page the viewer was asked for, if any.
    std::string F1On(wxWindow* window) {
        // Cleared first, so a press that asks for no page returns "" instead of a page left by an
        // earlier press.
        shell.helpPages.clear();
        // The focus is set and pumped before the key, so F1 reaches this control and its topic is
        // the one chosen.
        window->SetFocus();
        Pump();
        sim.Char(WXK_F1);
        Pump(150);
        if (shell.helpPages.empty()) return "";
        // Every page must come from the frame's own help file; only the page part is returned.
        EXPECT_EQ(shell.helpPages.back().first, frame->Paths().HelpFile);
        return shell.helpPages.back().second;
    }
    // Runs the help-index command as its menu item does and returns the page last asked for, or ""
    // when none was.
    std::string Index() {
        shell.helpPages.clear();
        frame->ProcessCommand(wxID_HELP_INDEX);
        Pump();
        return shell.helpPages.empty() ? "" : shell.helpPages.back().second;
    }
    // Shows a pane of the view and lets it settle, so that F1 and Index afterwards follow that
    // pane.
    void ShowPane(int pane) {
        frame->ShowPane(pane, false);
        Pump();
    }
};

TEST_F(HelpTest, F1OpensTheTopicOfTheFocusedControl) {
    WriteRegister(SampleRegister(3));
    Start();
    TFrameView* view = frame->FrameView();
    EXPECT_EQ(F1On(frame->FrameList()->EditSearch), "Corvane Manager - Registration List.htm");
    EXPECT_EQ(F1On(frame->FrameList()->ListViewList), "Corvane Manager - Registration List.htm");
    ShowPane(TFrameView::kNotePane);
    EXPECT_EQ(F1On(view->EditNote), "Corvane Manager - Note.htm");
    // Index follows the pane last shown: with the note pane up it gives the Note page, with the
    // e-mail pane the E-mail page.
    EXPECT_EQ(Index(), "Corvane Manager - Note.htm");
    ShowPane(TFrameView::kEmailPane);
    EXPECT_EQ(F1On(view->EditEmailAddr), "Corvane Manager - E-mail.htm");
    EXPECT_EQ(Index(), "Corvane Manager - E-mail.htm");
    // A control without a number, outside the panes, opens nothing.
    EXPECT_EQ(F1On(view->EditRegID), "");
    // Help goes only through ShowHelp: F1 never asked the shell to open anything.
    EXPECT_TRUE(shell.opened.empty());
    // The viewer is given the parameter itself, joined as plain text.
    EXPECT_EQ(shell.helpParameters.back(),
              "mk:@MSITStore:" + frame->Paths().HelpFile + "::/Corvane Manager - E-mail.htm");
}

TEST_F(HelpTest, ContentsOpensTheHelpFileItself) {
    Start();
    frame->ProcessCommand(wxID_HELP_CONTENTS);
    // Contents passes the bare file path, so ShowHelp records no page: the parameter lacks the
    // mk:@MSITStore: prefix.
    EXPECT_EQ(shell.helpParameters, std::vector<std::string>{frame->Paths().HelpFile});
    // The help file lies in Help beside bin, one level above the executable's folder.
    EXPECT_EQ(frame->Paths().HelpFile, Bin("../Help/Orrin.chm"));
}

TEST_F(HelpTest, OptionsHelpByButtonAndF1KeepsTheDialogOpen) {
    Start();
    std::vector<std::string> pages;
    bool stayedOpen = true;
    // Runs in place of the modal loop: F1 and the Help button each ask for a page, and stayedOpen
    // shows whether either closed the dialog.
    auto handle = [&](TFormOption* dialog) {
        dialog->Show();  // the hook stands in for ShowModal: show it to receive keys
        Pump(200);
        dialog->EditExternAppFile->SetFocus();
        Pump();
        sim.Char(WXK_F1);
        Pump(150);
        // The button's event goes straight to its handler, with no mouse click simulated.
        wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
        click.SetEventObject(dialog->ButtonHelp);
        dialog->ButtonHelp->GetEventHandler()->ProcessEvent(click);
        Pump();
        stayedOpen = dialog->IsShown();
        dialog->Hide();
        return wxID_CANCEL;
    };
    wxTEST_DIALOG(frame->ProcessCommand(ID_OPTIONS), ExpectDialog<TFormOption>(handle));
    // Only the pages are compared: one comes from F1 and one from the button, both the Options
    // topic.
    for (const auto& [file, page] : shell.helpPages) pages.push_back(page);
    EXPECT_EQ(pages, (std::vector<std::string>{"Corvane Manager - Options.htm", "Corvane Manager - Options.htm"}));
    EXPECT_TRUE(stayedOpen);
}

TEST_F(HelpTest, RegistrationApplicationStartsWithNoArgumentsAndNotWhenEmpty) {
    WriteRegister(SampleRegister(2));
    Start();
    // With no application in the settings, the command runs nothing.
    frame->ProcessCommand(ID_EXTERN_APP);
    EXPECT_TRUE(shell.runs.empty());  // no application chosen yet

    // The window is destroyed so that the next Start builds a new one, which reads the settings
    // file written below.
    frame->Destroy();
    Pump();
    // The application's path holds spaces; the shell must receive it whole, as a single path with
    // no arguments.
    WriteBytes(Bin("CORVMAN.INI"), "[RegistrationFile]\r\nFileName=" + DefaultRegister() +
                                       "\r\n[RegistrationApp]\r\nFileName=/opt/reg tools/register app\r\n");
    Start();
    ClickRow(1);  // a selected record hands nothing over
    frame->ProcessCommand(ID_EXTERN_APP);
    EXPECT_EQ(shell.runs, std::vector<std::string>{"/opt/reg tools/register app"});
}

TEST_F(HelpTest, AboutBoxShowsTheSameTextsEachTimeAndOpensItsLinks) {
    Start();
    // Two passes check that a second showing gives the same texts and the same link as the first.
    for (int time = 0; time < 2; ++time) {
        shell.opened.clear();
        auto handle = [&](TFormAbout* about) {
            EXPECT_EQ(about->GetTitle(), "About Corvane Manager");
            EXPECT_EQ(about->LabelPrgName->GetLabel(), "Corvane Manager 1.00.2");
            EXPECT_EQ(about->Image7->GetBitmap().GetSize(), wxSize(284, 61));
            EXPECT_EQ(about->LabelWeb->GetLabel(), "https://www.corvane.example/");
            EXPECT_EQ(about->LabelEmail->GetLabel(), "service@corvane.example");
            wxCommandEvent support(wxEVT_BUTTON, about->ButtonSupport->GetId());
            support.SetEventObject(about->ButtonSupport);
            about->ButtonSupport->GetEventHandler()->ProcessEvent(support);
            // The hourglass must be gone once the Support button has done its work.
            EXPECT_FALSE(wxIsBusy());
            return wxID_OK;
        };
        wxTEST_DIALOG(frame->ProcessCommand(wxID_ABOUT), ExpectDialog<TFormAbout>(handle));
        // The Support button opens a mailto for the support address, not the service address shown
        // on the label.
        EXPECT_EQ(shell.opened, std::vector<std::string>{"mailto:support@corvane.example"});
    }
}

// The box shown without its modal loop, so that real keys and clicks reach it.
#ifndef _WIN32  // the system's link control: Wine's takes neither Enter nor the click (left for the Windows desk)
TEST_F(HelpTest, AboutLinksAreReachedWithTabOpenWithEnterOrAClickAndFollowTheName) {
    Start();
    TFormAbout* about = frame->FormAbout();
    about->Show();
    Pump(300);
    // No empty band between the program name's line and the links.
    EXPECT_LT(about->LabelWeb->GetScreenRect().GetTop() - about->LabelPrgName->GetScreenRect().GetBottom(),
              about->FromDIP(40));

    about->ButtonOk->SetFocus();
    Pump(50);
    wxUIActionSimulator sim;
    std::vector<wxWindow*> reached;
    // At most four Tabs are pressed, stopping as soon as the web link holds the focus.
    for (int i = 0; i < 4 && wxWindow::FindFocus() != static_cast<wxWindow*>(about->LabelWeb); ++i) {
        sim.Char(WXK_TAB);
        Pump(80);
        reached.push_back(wxWindow::FindFocus());
    }
    ASSERT_EQ(wxWindow::FindFocus(), static_cast<wxWindow*>(about->LabelWeb));
    // Enter on the focused web link opens its address.
    sim.Char(WXK_RETURN);
    Pump(150);
    sim.Char(WXK_TAB);
    Pump(80);
    EXPECT_EQ(wxWindow::FindFocus(), static_cast<wxWindow*>(about->LabelEmail));

    // The click lands 5 pixels inside the e-mail link's top left corner.
    sim.MouseMove(about->LabelEmail->GetScreenRect().GetPosition() + wxPoint(5, 5));
    Pump(50);
    sim.MouseClick();
    Pump(150);
    // The web link is opened by Enter and the e-mail link by the click, in that order, each with
    // its own label's address.
    EXPECT_EQ(shell.opened,
              (std::vector<std::string>{"https://www.corvane.example/", "mailto:service@corvane.example"}));
    about->Hide();
}
#endif

}  // namespace
}  // namespace corv::test
