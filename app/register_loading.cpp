// Reading the register while the window is shown: the rows come into the list
// when the reading thread is done, the status bar tells how far it is, and the
// commands that need the rows wait for them.
#include <wx/timer.h>
#include <wx/utils.h>

#include "main_window.h"
#include "message_boxes.h"
#include "frame_list.h"
#include "register/ui/design_size.h"
#include "register/ui/register_list_view.h"
#include "register/ui/register_watch.h"

namespace corv {

namespace {
// How often the window looks at the reading: the progress shown and the rows
// taken no later than this after they are there.
constexpr int kLookMs = 20;
}  // namespace

void TFormMain::StartRegisterLoad(const std::string& path, bool atStartUp, bool keepRowsWithoutFile) {
    // One started before the window goes on. At start-up a path that names no
    // register gives way to the default (told to the settings once read).
    m_document.StartLoading(path, atStartUp ? m_paths.DefaultRegisterFile : std::string());
    m_load = PendingLoad{path, atStartUp, keepRowsWithoutFile, false};
    // The rows shown are not those of the register being read: none until it
    // is in (they come back when no file is there and they stay).
    m_frameList->ListViewList->ShowNoRows();
    if (!m_loadTimer) {
        m_loadTimer = std::make_unique<wxTimer>(this);
        Bind(
            wxEVT_TIMER, [this](wxTimerEvent&) { CheckRegisterLoad(); }, m_loadTimer->GetId());
    }
    m_loadTimer->Start(kLookMs);
    if (!InHintState()) RefreshStatusBar();
}

void TFormMain::CheckRegisterLoad() {
    if (!m_load || m_load->finishing || m_closing) return;
    // One that moves nothing for the stall limit is given up by the load.
    if (!m_document.EarlyReadDone() && !m_document.ReadStalled()) {
        // At start-up the first screenful shows while the rest is read; the
        // commands that need every row still wait for them.
        if (m_load->atStartUp && m_document.TakeFirstRows()) m_frameList->ListViewList->ModelChanged();
        const int percent = m_document.ReadPercent();
        if (percent != m_shownPercent && !InHintState()) RefreshStatusBar();
        return;
    }
    FinishRegisterLoad();
}

void TFormMain::FinishRegisterLoad() {
    m_loadTimer->Stop();
    // Commands that come while the rows are taken still wait for them.
    m_load->finishing = true;
    const PendingLoad load = *m_load;
    // A new path without a file: the list stays, and the next change writes it there.
    const auto keepRows = [&] {
        if (!load.keepRowsWithoutFile || !m_document.LoadFoundNoFile()) return false;
        m_load.reset();
        m_document.Retarget(load.path);
        m_frameList->ListViewList->ModelChanged();  // the rows as they were
        m_watch->Watch(m_document.Path());
        RefreshStatusBar();
        return true;
    };
    try {
        LoadRegistrationFile(load.path);
        if (keepRows()) {
            RunPutOffCommands();
            return;
        }
        if (load.atStartUp && m_document.Path() != m_options.RegistrationFile)
            SettleRegistrationFile(*m_settings, m_options, m_document.Path());
        m_load.reset();
        FillRegistrationList();
        RefreshStatusBar();
        // At start-up the list says its rows itself; a register read anew is told.
        if (!load.atStartUp) TellOutcome("Registration List read");
    } catch (const std::exception& e) {
        if (keepRows()) {  // as one whose folder cannot be reached
            RunPutOffCommands();
            return;
        }
        m_load.reset();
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
        ShowApplicationError(e.what());
    }
    RunPutOffCommands();
}

bool TFormMain::PutOffWhileBusy(std::function<void()> command) {
    const bool busy = m_load || m_document.ChangeUnderWay();
    // Behind others that wait, too: commands keep their order. One that was
    // waiting and is run now goes ahead, or back to the front.
    if (!busy && (m_runningPutOff || m_putOff.empty())) return false;
    if (m_putOff.empty()) wxBeginBusyCursor();
    if (m_runningPutOff)
        m_putOff.insert(m_putOff.begin(), std::move(command));
    else
        m_putOff.push_back(std::move(command));
    return true;
}

void TFormMain::RunPutOffCommands() {
    // One at a time, in the order given, each once the work before it is done;
    // none while a command's question is open.
    while (!m_putOff.empty() && !m_closing && !m_asking && !m_load && !m_document.ChangeUnderWay()) {
        std::function<void()> command = std::move(m_putOff.front());
        m_putOff.erase(m_putOff.begin());
        if (m_putOff.empty()) wxEndBusyCursor();
        m_runningPutOff = true;
        Guarded(command);
        m_runningPutOff = false;
    }
}

void TFormMain::TakeFileOutcomes() {
    if (m_closing) return;
    // What waits goes on once every outcome is told (a told error or a
    // question may hold the outcome's loop open).
    ++m_asking;
    m_document.Deliver();
    --m_asking;
    if (!m_document.Working() && m_workTimer) m_workTimer->Stop();
    UpdateCommandStates();
    RunPutOffCommands();
}

void TFormMain::WatchFileWork() {
    // The worker wakes the window when it has an outcome; this timer is for
    // the disk that sends none (a stall is noticed and told).
    constexpr int kStallLookMs = 250;
    if (!m_workTimer) {
        m_workTimer = std::make_unique<wxTimer>(this);
        Bind(
            wxEVT_TIMER, [this](wxTimerEvent&) { TakeFileOutcomes(); }, m_workTimer->GetId());
    }
    if (!m_workTimer->IsRunning()) m_workTimer->Start(kStallLookMs);
    UpdateCommandStates();
}

void TFormMain::DropPutOffCommands() {
    if (m_loadTimer) m_loadTimer->Stop();
    if (m_workTimer) m_workTimer->Stop();
    if (!m_putOff.empty()) wxEndBusyCursor();
    m_putOff.clear();
}

}  // namespace corv
