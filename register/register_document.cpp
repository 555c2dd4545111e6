/*
 * Holds the document's command state and brings the worker's outcomes onto the owner's thread.
 * Jobs post closures into the mailbox; Deliver checks for stalls, runs the closures in order, then
 * lets KeepTicking decide whether ticks go on. CurrentState folds the flags into one State, from
 * which MayChange, MustWait and WhyNoChange answer. Commands that must wait are queued by
 * PutOffWhileBusy and run in order by RunPutOff.
 */
#include "register_document.h"

#include <algorithm>
#include <utility>

#include "change_job.h"
#include "document_parts.h"

namespace corv {

// Worker and mailbox are shared pointers; the mailbox is handed to the ticker when it starts.
RegisterDocument::RegisterDocument()
    : m_worker(std::make_shared<RegisterWorker>()), m_mailbox(std::make_shared<Mailbox>()) {}

RegisterDocument::~RegisterDocument() {
    StopCounting();
    m_ticker.reset();
    // The waiting outcomes are moved out under the lock and destroyed after it is let go; none is
    // run.
    std::deque<std::function<void(RegisterDocument&)>> dropped;
    {
        std::lock_guard<std::mutex> hold(m_mailbox->mutex);
        m_mailbox->wake = nullptr;
        dropped.swap(m_mailbox->outcomes);
    }
}

void RegisterDocument::SetWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> hold(m_mailbox->mutex);
    m_mailbox->wake = std::move(wake);
}

// The order of checks is the priority: closing, then a change, then loading. A change behind a
// given-up write whose job has not started yet waits for that write; once started, a holder's name
// means it waits for the lock.
RegisterDocument::State RegisterDocument::CurrentState() const {
    if (m_closing) return State::Closing;
    if (m_change) {
        if (m_change->notAnswering) return State::NotAnswering;
        if (m_heldBy && !m_change->job->Started()) return State::WaitingForEarlierWrite;
        return m_change->job->WaitingFor().empty() ? State::Storing : State::WaitingForLock;
    }
    if (m_loading) return State::Loading;
    if (m_heldBy) return State::GivenUp;
    return m_looking ? State::Looking : State::Ready;
}

bool RegisterDocument::MayChange() const {
    const State state = CurrentState();
    // GivenUp is allowed: the new change waits behind the given-up write.
    return state == State::Ready || state == State::Looking || state == State::GivenUp;
}

bool RegisterDocument::MustWait() const { return CurrentState() == State::Loading || ChangeUnderWay(); }

bool RegisterDocument::Working() const {
    return m_change || m_heldBy || m_looking || m_textRead || (m_early && !m_early->Done());
}

std::string RegisterDocument::WhyNoChange() const {
    const std::string path = DisplayPath(m_path);
    switch (CurrentState()) {
    case State::Ready:
    case State::Looking: return {};
    case State::Loading: return "The register " + path + " is being read.";
    case State::Storing: return "A change to " + path + " is being written.";
    case State::WaitingForLock: return "Waiting for " + m_change->job->WaitingFor() + " to finish storing…";
    case State::WaitingForEarlierWrite:
        return "Waiting for an earlier write to " + path +
               " to end: the disk or the shared folder that holds it does not answer. Esc stops waiting";
    case State::GivenUp:
        return "An earlier write to " + path +
               " was given up and has not ended yet; the next change waits for it to end";
    case State::NotAnswering:
        return "The register cannot be changed yet: an earlier write to " + path +
               " has not finished, because the disk or the shared folder that holds it does not answer.";
    case State::Closing: return "The window is closing.";
    }
    return {};
}

void RegisterDocument::Close() {
    // Set first, so that PutOffWhileBusy drops new commands and Deliver returns at once.
    m_closing = true;
    StopReadingText();
    StopCounting();
    if (!m_putOff.empty()) {
        m_putOff.clear();
        if (onPutOff) onPutOff(false);
    }
    KeepTicking();
}

// False tells the caller to run the command now.
bool RegisterDocument::PutOffWhileBusy(std::function<void()> command) {
    if (m_closing) return true;  // dropped: the window goes
    // Behind others that wait, too: commands keep their order. One that was
    // waiting and is run now goes ahead, or back to the front.
    if (!MustWait() && (m_runningPutOff || m_putOff.empty())) return false;
    // onPutOff(true) is told only as the queue goes from empty to one.
    const bool first = m_putOff.empty();
    // Example: with [A, B] queued, running A leaves [B]; A putting itself off gives [A, B] again.
    if (m_runningPutOff)
        m_putOff.insert(m_putOff.begin(), std::move(command));
    else
        m_putOff.push_back(std::move(command));
    if (first && onPutOff) onPutOff(true);
    return true;
}

// A call from inside a command returns at once, so commands never nest; MustWait is asked before
// each, so one that starts a change leaves the rest queued.
void RegisterDocument::RunPutOff(const std::function<void(const std::function<void()>&)>& run) {
    if (m_runningPutOff) return;
    while (!m_putOff.empty() && !m_closing && !MustWait()) {
        std::function<void()> command = std::move(m_putOff.front());
        m_putOff.erase(m_putOff.begin());
        // The busy pointer is told off as the last command leaves the queue, before it runs.
        if (m_putOff.empty() && onPutOff) onPutOff(false);
        m_runningPutOff = true;
        try {
            run(command);
        } catch (...) {
            // Cleared on a throw too, or every later call would return at once.
            m_runningPutOff = false;
            throw;
        }
        m_runningPutOff = false;
    }
}

void RegisterDocument::KeepTicking() {
    const bool ticking = !m_closing && (Working() || m_loading);
    // The ticker is made only once ticks are needed; after that only its flag is switched, under
    // its lock.
    if (!m_ticker) {
        if (!ticking) return;
        m_ticker = std::make_unique<Ticker>();
        m_ticker->Run(m_mailbox);
    }
    std::lock_guard<std::mutex> hold(m_ticker->mutex);
    m_ticker->ticking = ticking;
}

void RegisterDocument::Deliver() {
    if (m_closing) return;
    // Stalls are checked before outcomes are taken; m_readingTold lets the reading's end be told
    // once.
    GiveUpIfStalled();
    GiveUpTextIfStalled();
    TellWaiting();
    if (m_early && !m_readingTold && ReadStalled()) {
        m_readingTold = true;
        if (onReadingEnded) onReadingEnded();
    }
    // In order. An outcome's callback opens no dialog here (its owner opens
    // one after delivery), so none is delivered inside another.
    while (!m_closing) {
        // Taken under the lock, run outside it: the worker may post meanwhile, and the callback
        // may call back into the document.
        std::function<void(RegisterDocument&)> outcome;
        {
            std::lock_guard<std::mutex> hold(m_mailbox->mutex);
            if (m_mailbox->outcomes.empty()) break;
            outcome = std::move(m_mailbox->outcomes.front());
            m_mailbox->outcomes.pop_front();
        }
        outcome(*this);
    }
    KeepTicking();
}

size_t RegisterDocument::OutcomesWaiting() const {
    std::lock_guard<std::mutex> hold(m_mailbox->mutex);
    return m_mailbox->outcomes.size();
}

void RegisterDocument::DeliverUntil(const std::function<bool()>& done) {
    while (!done()) {
        {
            std::unique_lock<std::mutex> hold(m_mailbox->mutex);
            // The 10 ms bound makes Deliver run even when nothing arrived, so stalls are still
            // noticed.
            m_mailbox->arrived.wait_for(hold, std::chrono::milliseconds(10),
                                        [&] { return !m_mailbox->outcomes.empty(); });
        }
        Deliver();
    }
}

RegisterDocument::Selection RegisterDocument::Select(std::vector<size_t> rows) const {
    // Example: rows [5, 2, 5] become [2, 5], and each row in range adds its written line.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    Selection selection;
    selection.generation = m_generation;
    for (size_t row : rows)
        if (row < m_model.Size()) selection.lines.push_back(m_model.WrittenLine(row));
    selection.rows = std::move(rows);
    return selection;
}

}  // namespace corv
