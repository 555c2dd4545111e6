// Changes and looks: a store or a delete on the worker, given up when it
// stalls, waiting its turn behind one given up; a look for another program's
// change.
#include <utility>

#include "change_job.h"
#include "document_parts.h"
#include "register_error.h"

namespace corv {

void RegisterDocument::Apply(RegisterModel& rows, const Edit& edit) {
    if (edit.store) {
        if (const auto row = rows.Find(edit.item.RegID, true))
            rows.Update(*row, edit.item);
        else
            rows.Append(edit.item);
    } else {
        rows.EraseLines(edit.lines);
    }
}

void RegisterDocument::Store(const RegistrationItem& item, bool overwriteConfirmed, ChangeDone done) {
    StartChange(Edit{true, item, {}}, overwriteConfirmed, std::nullopt, std::move(done));
}

void RegisterDocument::Delete(const Selection& selection, ChangeDone done) {
    StartChange(Edit{false, {}, selection.lines}, false, selection, std::move(done));
}

void RegisterDocument::StartChange(Edit edit, bool confirmed, std::optional<Selection> selection, ChangeDone done) {
    if (!MayChange()) {  // one change at a time
        ChangeOutcome refused;
        refused.error = CannotCreate(m_path) + ".\n" + WhyNoChange();
        done(refused);
        return;
    }
    // Behind a write that was given up, the change waits its turn on the
    // worker and says so (the operator may stop waiting).
    ++m_changes;  // a look under way is stale: the change reads the file itself
    auto change = std::make_unique<Change>();
    change->id = ++m_nextJob;
    change->job = std::make_shared<FileJob>();
    change->edit = edit;
    change->confirmed = confirmed;
    change->selection = selection;
    change->done = std::move(done);
    change->movedAt = m_clock();

    auto input = std::make_shared<ChangeInput>();
    input->path = m_path;
    input->seen = m_seen;
    input->unreached = m_unreached;
    input->rows = m_model.Copy();
    input->generation = m_generation;
    input->pending = m_pending;
    input->edit = std::move(edit);
    input->confirmed = confirmed;
    input->selection = std::move(selection);
    input->duringReplace = duringReplace;
    input->duringStep = duringStep;
    input->lockStaleAfter = m_lockStaleAfter;
    input->clock = m_clock;  // read on the worker too
    m_worker->Post([input, job = change->job, mailbox = m_mailbox, id = change->id] {
        job->Start();
        if (job->GivenUp()) return;  // stopped while it waited its turn: told already
        auto result = std::make_shared<ChangeResult>(RunChange(std::move(*input), *job));
        result->job = id;
        mailbox->Put([result](RegisterDocument& d) { d.TakeChange(*result); });
    });
    m_change = std::move(change);
    TellWaiting();
    KeepTicking();
}

void RegisterDocument::TakeChange(ChangeResult& result) {
    // Told already that nothing was written, and nothing was: the rows keep
    // the change as they were given it then. The next change may go on.
    if (result.job == m_heldBy) {
        m_heldBy = 0;
        TellWaiting();
        return;
    }
    if (!m_change || m_change->id != result.job) return;
    const std::unique_ptr<Change> change = std::move(m_change);
    if (!change->toldWaiting.empty() && onWaitingForLock) onWaitingForLock("");
    if (result.freshRead && onRowsReplacing) onRowsReplacing();
    RowsChanging();
    m_model = std::move(result.rows);
    m_seen = result.seen;
    m_pending = std::move(result.pending);
    m_unreached = result.unreached;
    ++m_changes;
    if (result.freshRead) {
        ++m_generation;
        if (onRowsReplaced) onRowsReplaced();
    }
    if (change->done) change->done(result.outcome);
}

void RegisterDocument::GiveUpIfStalled() {
    // One waiting its turn behind a held write has not begun: it cannot stall.
    if (!m_change || m_change->givenUp || m_change->notAnswering || !m_change->job->Started()) return;
    Change& change = *m_change;
    const auto now = m_clock();
    // A byte or a step of the job, or its lock's mark renewed on the share:
    // the share answers, and a step under way there may take long. One that
    // waited its turn counts from when it began, not from when it was given.
    const uint64_t progress = change.job->meter.Done(), lockMark = change.job->lockMark.Done();
    if (!std::exchange(change.begun, true) || progress != change.progress || lockMark != change.lockMark) {
        change.progress = progress;
        change.lockMark = lockMark;
        change.movedAt = now;
        return;
    }
    if (now - change.movedAt < m_stallLimit) return;
    if (!change.job->GiveUp()) {
        // Past its commit: the file may yet be replaced, so the store waits for
        // the disk and its outcome is told when it has one.
        change.notAnswering = true;
        if (onNotAnswering)
            onNotAnswering("The disk or the shared folder that holds " + DisplayPath(m_path) +
                           " does not answer; the change is written when it does.");
        return;
    }
    // Nothing will be written; the job still holds the worker until its disk
    // answers, and the next change waits behind it.
    m_heldBy = change.id;
    ChangeOutcome outcome;
    outcome.error = NotAnswering(m_path);
    GiveUp(outcome);
}

void RegisterDocument::GiveUp(ChangeOutcome outcome) {
    const std::unique_ptr<Change> change = std::move(m_change);
    change->givenUp = true;
    // The change stays in the rows for the next write, as any change the file could not take.
    try {
        RowsChanging();
        const AppliedEdit applied =
            ApplyEdit(m_model, change->edit, change->confirmed, change->selection, m_generation, false);
        if (applied.changed) m_pending.push_back(change->edit);
        outcome.removed = applied.removed;
    } catch (const RegisterError&) {
        // A record that cannot be a line: nothing to keep.
    }
    ++m_changes;
    if (!change->toldWaiting.empty() && onWaitingForLock) onWaitingForLock("");
    if (change->done) change->done(outcome);
    KeepTicking();
}

void RegisterDocument::StopWaiting() {
    if (!m_change) return;
    if (CurrentState() == State::WaitingForEarlierWrite && m_change->job->GiveUp()) {
        // Never begun: it ends now, as a wait for another writer's lock does.
        ChangeOutcome outcome;
        outcome.stoppedWaiting = true;
        outcome.error = CannotCreate(m_path) +
                        ".\nYou stopped waiting for an earlier write to end; the change stays in the list and is "
                        "stored at the next Save.";
        GiveUp(outcome);
        return;
    }
    if (!m_change->job->WaitingFor().empty()) m_change->job->StopWaiting();
}

void RegisterDocument::TellWaiting() {
    std::string waiting;
    const State state = CurrentState();
    if (state == State::WaitingForLock || state == State::WaitingForEarlierWrite) waiting = WhyNoChange();
    if (!m_change) return;
    if (waiting == m_change->toldWaiting) return;
    m_change->toldWaiting = waiting;
    if (onWaitingForLock) onWaitingForLock(waiting);
}

void RegisterDocument::LookForChanges() {
    if (Working() || m_path.empty() || m_early) return;
    m_looking = true;
    m_worker->Post([mailbox = m_mailbox, path = m_path, seen = m_seen, lost = m_model.BytesLost(),
                    changes = m_changes, during = duringLook] {
        if (during) during();
        auto result = std::make_shared<LookResult>();
        result->changes = changes;
        try {
            RefreshCachedAttributes(path);
            const FileIdentity disk = IdentityOf(path);
            if (disk.exists && (disk != seen.identity || lost)) {
                Loaded loaded = Read(path);
                if (loaded.seen.identity.exists) result->found = std::move(loaded);
            }
        } catch (const std::exception&) {
            // Unreadable for now: the rows stay, and the next look tries again.
        }
        mailbox->Put([result](RegisterDocument& d) { d.TakeLook(*result); });
    });
    KeepTicking();
}

void RegisterDocument::TakeLook(LookResult& result) {
    m_looking = false;
    // Dropped when the rows or the file changed since the look began.
    if (!result.found || result.changes != m_changes || m_change) return;
    m_unreached = false;
    Replace(std::move(*result.found));
}

RegisterDocument::StoreOutcome RegisterDocument::Store(const RegistrationItem& item, bool overwriteConfirmed) {
    std::optional<ChangeOutcome> got;
    Store(item, overwriteConfirmed, [&got](const ChangeOutcome& outcome) { got = outcome; });
    DeliverUntil([&] { return got.has_value(); });
    if (got->error) throw RegisterError(*got->error);
    return got->needsOverwriteQuestion ? StoreOutcome::NeedsOverwriteQuestion : StoreOutcome::Stored;
}

size_t RegisterDocument::Delete(const Selection& selection) {
    std::optional<ChangeOutcome> got;
    Delete(selection, [&got](const ChangeOutcome& outcome) { got = outcome; });
    DeliverUntil([&] { return got.has_value(); });
    if (got->error) throw RegisterError(*got->error);
    return got->removed;
}

bool RegisterDocument::ReloadIfChanged() {
    if (Working()) return false;
    const uint64_t generation = m_generation;
    LookForChanges();
    DeliverUntil([&] { return !m_looking; });
    return m_generation != generation;
}

}  // namespace corv
