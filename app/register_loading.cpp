// Reading the register while the window is shown, and the one way back from
// the register's file work: every outcome comes through the document's
// mailbox and is delivered here, on the window's thread; boxes and questions
// an outcome needs open after delivery, one at a time.
#include <wx/menuitem.h>
#include <wx/utils.h>

#include <stdexcept>

#include "commands.h"
#include "main_window.h"
#include "message_boxes.h"
#include "frame_list.h"
#include "register/ui/design_size.h"
#include "register/ui/register_list_view.h"
#include "register/ui/register_watch.h"

namespace corv {

void TFormMain::StartRegisterLoad(const std::string& path, bool atStartUp, bool keepRowsWithoutFile) {
    // One started before the window goes on. At start-up a path that names no
    // register gives way to the default (told to the settings once read).
    m_document.StartLoading(path, atStartUp ? m_paths.DefaultRegisterFile : std::string());
    m_load = PendingLoad{path, atStartUp, keepRowsWithoutFile};
    // The rows shown are not those of the register being read: none until it
    // is in (they come back when no file is there and they stay).
    m_frameList->ListViewList->ShowNoRows();
    if (!InHintState()) RefreshStatusBar();
    UpdateCommandStates();
}

bool TFormMain::RegisterLoading() const { return m_document.CurrentState() == RegisterDocument::State::Loading; }

void TFormMain::WireRegisterLoading() {
    // At start-up the first screenful shows while the rest is read; the
    // commands that need every row still wait for them.
    m_document.onFirstRows = [this] {
        if (m_load && m_load->atStartUp && m_document.TakeFirstRows()) m_frameList->ListViewList->ModelChanged();
    };
    // Read, failed, or stalled (a disk that does not answer): Load then does not wait.
    m_document.onReadingEnded = [this] {
        if (m_load) FinishRegisterLoad();
    };
    m_document.onPutOff = [](bool waiting) {
        if (waiting)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    };
}

void TFormMain::FinishRegisterLoad() {
    const PendingLoad load = *m_load;
    m_load.reset();
    // A new path without a file: the list stays, and the next change writes it there.
    const auto keepRows = [&] {
        if (!load.keepRowsWithoutFile || !m_document.LoadFoundNoFile()) return false;
        m_document.Retarget(load.path);
        m_frameList->ListViewList->ModelChanged();  // the rows as they were
        m_watch->Watch(m_document.Path());
        RefreshStatusBar();
        return true;
    };
    try {
        LoadRegistrationFile(load.path);
        if (keepRows()) return;
        if (load.atStartUp && m_document.Path() != m_options.RegistrationFile)
            SettleRegistrationFile(*m_settings, m_options, m_document.Path());
        FillRegistrationList();
        RefreshStatusBar();
        // Told once, at start-up too: the operator may have waited for it.
        TellOutcome(wxString::Format("Registration List read: %zu item(s)", Model().Size()), false);
    } catch (const std::exception& e) {
        if (keepRows()) return;  // as one whose folder cannot be reached
        m_document.DropFirstRows();
        m_frameList->ListViewList->ModelChanged();  // the rows as they were
        RefreshStatusBar();
        // A register that could not be reached is looked for again, and its
        // rows come into the list once it can be.
        if (!m_document.Path().empty()) m_watch->Watch(m_document.Path());
        if (load.atStartUp) {
            // Start-up ends here as a failure: the window keeps its design size.
            KeepDesignSize();
        }
        AfterDelivery([message = std::string(e.what())] { ShowApplicationError(message); });
    }
}

namespace {

// What the operator calls a command: its caption without the accelerator's mark and the dots.
wxString CommandName(int id) {
    try {
        wxString name = wxMenuItem::GetLabelText(wxString::FromUTF8(CommandById(id).caption));
        name.Replace("...", "");
        return name;
    } catch (const std::logic_error&) {  // Enter in a field, or a command of no menu
        return "this command";
    }
}

}  // namespace

bool TFormMain::PutOffWhileBusy(std::function<void()> command) {
    const bool putOff = m_document.PutOffWhileBusy(std::move(command));
    // Put off by the operator's key or click (not again while put-off ones
    // run): said at once, as the load's progress or what the change waits for.
    if (putOff && !m_runningPutOff && !m_closing) {
        const wxString name = CommandName(m_givenCommand);
        if (RegisterLoading()) {
            TellOutcome(wxString::Format("Loading the register, %d%%: %s waits until it is read", m_document.ReadPercent(),
                                         name),
                        false);
        } else {
            wxString why = wxString::FromUTF8(m_document.WhyNoChange()).Strip(wxString::both);
            if (why.EndsWith(".")) why.RemoveLast();
            if (why.empty()) why = "The register is busy";
            TellOutcome(why + "; " + name + " waits for it", false);
        }
    }
    return putOff;
}

void TFormMain::RunPutOffCommands() {
    // Not while a question is open or a box waits to be shown: what waits, waits on.
    if (m_closing || m_asking || !m_boxes.empty()) return;
    m_runningPutOff = true;
    m_document.RunPutOff([](const std::function<void()>& command) { Guarded(command); });
    m_runningPutOff = false;
}

void TFormMain::TakeFileOutcomes() {
    // While a box or a question is open nothing changes under it: the
    // outcomes wait in the mailbox until it is closed.
    if (m_closing || m_asking) return;
    m_document.Deliver();
    if (RegisterLoading() && m_document.ReadPercent() != m_shownPercent && !InHintState()) RefreshStatusBar();
    UpdateCommandStates();
    if (!m_boxes.empty()) {
        CallAfter([this] { OpenNextBox(); });
        return;
    }
    RunPutOffCommands();
}

void TFormMain::AfterDelivery(std::function<void()> box) { m_boxes.push_back(std::move(box)); }

void TFormMain::OpenNextBox() {
    if (m_closing || m_asking || m_boxes.empty()) return;
    std::function<void()> box = std::move(m_boxes.front());
    m_boxes.pop_front();
    {
        Asking asking(*this);
        Guarded(box);
    }
}

TFormMain::Asking::Asking(TFormMain& frame) : m_frame(frame) { ++m_frame.m_asking; }

TFormMain::Asking::~Asking() {
    // What arrived meanwhile is delivered, and the next box opened, once
    // this one is closed.
    if (--m_frame.m_asking == 0 && !m_frame.m_closing) m_frame.CallAfter([f = &m_frame] { f->TakeFileOutcomes(); });
}

}  // namespace corv
