// The main window's creation, start-up order, Options and close-down.
#include "main_window.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "about_dialog.h"
#include "commands.h"
#include "help_topics.h"
#include "message_boxes.h"
#include "option_dialog.h"
#include "register/ui/design_size.h"
#include "app/frame_list.h"
#include "app/frame_view.h"
#include "register/ui/register_list_view.h"
#include "register/ui/register_watch.h"
#include "register/ui/text_codec.h"
#include "platform/file_io.h"
#include "platform/instance_lock.h"
#include "platform/toolkit_start.h"
#include "platform/window_show.h"
#include "register/register_error.h"
#include "settings_error.h"

namespace corv {

TFormMain::TFormMain(const StartupContext& context)
    : wxFrame(nullptr, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "TFormMain"),
      m_context(context) {
    // A reading of the whole register leaves the processor to the window first.
    m_document.onReadingStarts = GiveWayToTheWindow;
    if (!m_context.secondInstance) {
        // The register is read on the second core while the window is built
        // (from main(), before the toolkit started, in the program itself).
        m_paths = ProgramPaths::FromExecutable(m_context.executablePath);
        m_settings = std::make_unique<IniFile>(m_paths.SettingsFile);
        if (m_context.earlyRead)
            m_document.TakeEarlyRead(m_context.earlyRead);
        else
            m_document.TakeEarlyRead(RegisterDocument::StartReading(PeekRegistrationFile(*m_settings, m_paths), {},
                                                                    m_paths.DefaultRegisterFile, GiveWayToTheWindow));
    }
    // The register's file work runs on its worker; its outcomes come back
    // through the window's own event queue.
    m_document.SetWake([this] { CallAfter([this] { TakeFileOutcomes(); }); });
    // Once the window has been shown and drawn, the reading of the register
    // need give way to it no longer.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (!IsShown() || m_windowUp) return;
        m_windowUp = true;
        WindowIsUp();
    });
    // The window takes the place start-up gives it before its children are
    // made: they are laid out once, as it shows. A start-up that fails puts it
    // back to its design size.
    if (m_context.secondInstance)
        SetSize(DesignSize(this, wxSize(kDesignWidth, kDesignHeight)));
    else
        TakeNormalPlace();
    ShowWithoutWaitingForTheFrame(this);
    BuildWindow();
    BindCommands();
    WireRegisterDocument();
    ServeHandOverTopic();
    FormCreate();
}

// The dialogs are made when first asked for: start-up does not wait for them.
TFormOption* TFormMain::FormOption() {
    if (!m_formOption) {
        m_formOption = new TFormOption(this, *m_context.dialogs);
        m_formOption->OnHelp = [this] { OpenHelpTopic(TFormOption::kHint); };
    }
    return m_formOption;
}

TFormAbout* TFormMain::FormAbout() {
    if (!m_formAbout) m_formAbout = new TFormAbout(this, *m_context.shell);
    return m_formAbout;
}

TFormMain::~TFormMain() {
    m_document.SetWake(nullptr);
    m_document.Close();
}

void TFormMain::BuildWindow() {
    BuildMenuBar();
    BuildStatusBar();

    auto* client = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    BuildToolBars(client, column);

    m_splitter =
        new wxSplitterWindow(client, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_THIN_SASH);
    m_splitter->SetMinimumPaneSize(80);
    m_frameView = new TFrameView(m_splitter);
    m_frameList = new TFrameList(m_splitter, m_document.Model());
    m_splitter->SplitVertically(m_frameView, m_frameList, DesignWidth(this, TFrameView::kWidth));
    column->Add(m_splitter, 1, wxEXPAND);
    client->SetSizer(column);
}

void TFormMain::FormCreate() {
    SetTitle(kAppTitle);
    if (m_context.secondInstance) {
        HandOver();  // replaces the rest of start-up
        return;
    }

    m_hintHandlerInstalled = true;
    // The paths and the settings file were taken in the constructor.
    try {
        ReadSettings(*m_settings, m_paths, m_options);
        CreateFolderPath(m_paths.LogDir);
    } catch (const std::exception& e) {
        // The rest of start-up is skipped; the window keeps its design size.
        KeepDesignSize();
        ShowApplicationError(e.what());
        return;
    }
    // The window is shown while the register is read (whatever its size, disk
    // or share); its rows come into the list when they are there.
    StartRegisterLoad(m_options.RegistrationFile, true);
}

void TFormMain::TakeNormalPlace() {
    SetSize(DesignSize(this, wxSize(kNormalWidth, kNormalHeight)));
    Centre(wxBOTH);
    Maximize(true);
}

void TFormMain::KeepDesignSize() {
    Maximize(false);
    SetSize(DesignSize(this, wxSize(kDesignWidth, kDesignHeight)));
}

void TFormMain::ShowOptions() {
    if (PutOffWhileBusy([this] { ShowOptions(); })) return;  // it may point elsewhere: the work ends first
    // A write on a share that does not answer may still replace the file.
    if (!m_document.MayChange()) throw RegisterError(m_document.WhyNoChange());
    TFormOption* options = FormOption();
    int answer;
    {
        Asking asking(*this);
        answer = options->Open(m_options);
    }
    if (answer != wxID_OK) return;
    const bool changed = ApplyOptions(*m_settings, m_options, FromDisplay(options->EditListFile->GetValue()),
                                      FromDisplay(options->EditExternAppFile->GetValue()));
    // Whether a file is at the new path is asked by its reading, on the worker
    // (a share may not answer): without one the list stays.
    if (changed) StartRegisterLoad(m_options.RegistrationFile, false, true);
}

void TFormMain::FormCloseQuery(wxCloseEvent& event) {
    if (m_context.secondInstance) {  // FormClose does nothing here
        Destroy();
        return;
    }
    if (m_closing && event.CanVeto()) {
        event.Veto();
        return;
    }
    // A change the file does not hold is never dropped without a word. The
    // window does not wait for the disk: a write under way that gets no answer
    // is left to the system.
    if (HasUnwrittenChange() && event.CanVeto()) {
        const wxString path = wxString::FromUTF8(m_document.Path());
        const wxString question =
            !m_document.ChangeUnderWay() && m_document.CurrentState() != RegisterDocument::State::NotAnswering
                ? "The Registration List holds changes that could not be written to " + path +
                      ".\n\nDo you want to close without them?"
                : "The Registration List holds changes that are still being written to " + path +
                      ".\n\nDo you want to close without waiting for them?";
        bool close;
        {
            Asking asking(*this);
            close = AskConfirmation(this, question, true);
        }
        if (!close) {
            event.Veto();
            return;
        }
    }
    // FormClose: nothing is saved at close-down.
    m_closing = true;
    m_watch->Stop();
    m_document.Close();  // nothing more is told; a reading under way is let go with the document
    // A next start is an instance of its own at once, even while a file job
    // of this process still waits in the system on a share that does not answer.
    DdeServerConvTmkeyMan.reset();
    LetGoOfInstanceLocks();
    Destroy();
}

}  // namespace corv
