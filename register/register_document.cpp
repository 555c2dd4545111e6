#include "register_document.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "change_job.h"
#include "content_digest.h"
#include "register_error.h"
#include "register_presence.h"

namespace corv {

namespace {
constexpr int kMaxReadAttempts = 5;
// The start of the register read first, so that the first screenful shows
// while the rest is read: some hundred rows.
constexpr uint64_t kFirstRowsBytes = 64 << 10;
// How often the owner is woken while file work is under way: a stall is
// noticed, and a reading's progress shown, no later than this.
constexpr auto kTick = std::chrono::milliseconds(100);

// The whole lines in the register's first bytes; none when it cannot be read.
std::optional<RegisterModel> ReadFirstRows(const std::string& path) {
    InputFile file;
    if (!file.Open(path)) return std::nullopt;
    std::string head(std::min<uint64_t>(file.Size(), kFirstRowsBytes), '\0');
    if (!file.ReadAt(head.data(), head.size(), 0)) return std::nullopt;
    head.resize(head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n') + 1);
    RegisterModel rows;
    rows.Fill(RegisterText::FromBytes(head), 1);
    return rows;
}
}  // namespace

// Where the worker leaves its outcomes for the owner's thread.
struct RegisterDocument::Mailbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void(RegisterDocument&)>> outcomes;
    std::function<void()> wake;  // cleared when the document goes

    void Put(std::function<void(RegisterDocument&)> outcome) {
        std::lock_guard<std::mutex> hold(mutex);
        outcomes.push_back(std::move(outcome));
        arrived.notify_all();
        if (wake) wake();
    }
};

// A reading of the whole register, and where its result waits.
struct RegisterDocument::EarlyRead {
    struct Slot {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<RegisterModel> firstRows;  // the first screenful, before the rest
        std::optional<Loaded> loaded;
        // The error's text, not the error: the reading's thread may let go of
        // its part of the slot while the owner's catch still reads a shared one.
        std::optional<std::string> error;
        std::string readPath;  // the path read: the fallback when path names no register
        bool noFile = false;   // no file was there
        // Tells the document's mailbox of the first rows (false) and of the end (true).
        std::function<void(bool ended)> tell;
        void Tell(std::unique_lock<std::mutex>& hold, bool ended) {
            auto told = tell;
            hold.unlock();
            if (told) told(ended);
        }
    };
    std::string path;
    std::string fallback;
    std::shared_ptr<ReadProgress> progress = std::make_shared<ReadProgress>();
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    std::shared_ptr<RegisterWorker> worker;  // the thread it runs on
    // When its bytes last moved, as the owner saw it by the owner's clock
    // (the owner's thread only); none before the owner first looked.
    uint64_t seenDone = 0;
    std::optional<std::chrono::steady_clock::time_point> movedAt;

    // How long its bytes have stood still, now being now.
    std::chrono::steady_clock::duration StillFor(std::chrono::steady_clock::time_point now) {
        if (const uint64_t done = progress->Done(); done != seenDone || !movedAt) {
            seenDone = done;
            movedAt = now;
        }
        return now - *movedAt;
    }

    void Post(std::function<void()> first, std::function<void()> starts) {
        worker->Post([path = path, fallback = fallback, progress = progress, slot = slot, first = std::move(first),
                      starts = std::move(starts)] {
            std::optional<Loaded> loaded;
            std::optional<std::string> error;
            bool noFile = false;
            try {
                if (starts) starts();
                const std::string read = !fallback.empty() && NamesNoRegister(path) ? fallback : path;
                {
                    std::lock_guard<std::mutex> hold(slot->mutex);
                    slot->readPath = read;
                }
                if (auto rows = ReadFirstRows(read)) {
                    std::unique_lock<std::mutex> hold(slot->mutex);
                    slot->firstRows = std::move(rows);
                    slot->Tell(hold, false);
                }
                if (first) first();
                ReadWhileReplaced(read, [&] { return (loaded = Read(read, progress.get()))->seen.identity.exists; });
                noFile = !loaded->seen.identity.exists;
                // No register, and no folder for one: a share that cannot be
                // reached is told, not shown as an empty register.
                if (noFile && StateOfFolder(read) == FolderState::Unreachable)
                    throw RegisterError(CannotOpen(read) + ".\nThe shared folder that holds it cannot be reached.");
            } catch (const std::exception& e) {
                loaded.reset();
                error = e.what();
            } catch (...) {
                loaded.reset();
                error = CannotOpen(path);
            }
            std::unique_lock<std::mutex> hold(slot->mutex);
            slot->noFile = noFile;
            slot->loaded = std::move(loaded);
            slot->error = std::move(error);
            slot->done = true;
            slot->finished.notify_all();
            slot->Tell(hold, true);
        });
    }
    bool Done() const {
        std::lock_guard<std::mutex> hold(slot->mutex);
        return slot->done;
    }
};

// The store or delete under way, as its owner sees it.
struct RegisterDocument::Change {
    uint64_t id = 0;
    std::shared_ptr<FileJob> job;
    Edit edit;
    bool confirmed = false;
    std::optional<Selection> selection;
    ChangeDone done;
    uint64_t progress = 0, lockMark = 0;
    std::chrono::steady_clock::time_point movedAt;
    bool givenUp = false, notAnswering = false;
    std::string toldWaiting;  // what it was last told to wait for
};

struct RegisterDocument::TextRead {
    uint64_t id = 0;
    std::shared_ptr<ReadProgress> meter = std::make_shared<ReadProgress>();
    TextDone done;
    uint64_t seen = 0;
    std::chrono::steady_clock::time_point movedAt;
};

// Wakes the owner while file work is under way, so that a disk that sends no
// outcome is noticed (see Deliver).
struct RegisterDocument::Ticker {
    std::mutex mutex;
    std::condition_variable changed;
    bool ticking = false, stop = false;
    std::thread thread;

    void Run(const std::shared_ptr<Mailbox>& mailbox) {
        thread = std::thread([this, mailbox] {
            std::unique_lock<std::mutex> hold(mutex);
            while (!stop) {
                changed.wait_for(hold, kTick, [this] { return stop; });
                if (stop || !ticking) continue;
                std::lock_guard<std::mutex> box(mailbox->mutex);
                if (mailbox->wake) mailbox->wake();
            }
        });
    }
    ~Ticker() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable()) thread.join();
    }
};

struct RegisterDocument::LookResult {
    uint64_t changes = 0;  // the document's state the look started from
    std::optional<Loaded> found;
};

RegisterDocument::RegisterDocument()
    : m_worker(std::make_shared<RegisterWorker>()), m_mailbox(std::make_shared<Mailbox>()) {}

RegisterDocument::~RegisterDocument() {
    m_ticker.reset();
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

RegisterDocument::Loaded RegisterDocument::Read(const std::string& path, ReadProgress* progress) {
    SweepStaleTemporaries(path);  // what writers killed in the instant before their rename left
    Loaded loaded;
    // A file cut short while its lines were found is read again.
    for (int attempt = 1; attempt == 1 || (loaded.rows.BytesLost() && attempt <= kMaxReadAttempts); ++attempt) {
        auto bytes = RegisterText::LoadBytes(path, &loaded.seen.identity, progress);
        loaded.seen.digest = bytes ? DigestOf(bytes->View()) : 0;
        loaded.rows.Fill(std::move(bytes), 0, progress);
    }
    return loaded;
}

RegisterDocument::Loaded RegisterDocument::ReadOpen(InputFile& file, const std::string& path) {
    Loaded loaded;
    const RegisterText text = RegisterText::Read(file, path, &loaded.seen.identity);
    loaded.seen.digest = text.Bytes() ? DigestOf(text.Bytes()->View()) : 0;
    loaded.rows.Fill(text);
    return loaded;
}

bool RegisterDocument::NamesNoRegister(const std::string& path) { return NoRegisterAt(path); }

std::shared_ptr<RegisterDocument::EarlyRead> RegisterDocument::StartReading(const std::string& path,
                                                                            std::function<void()> first,
                                                                            const std::string& fallback,
                                                                            std::function<void()> starts) {
    auto early = std::make_shared<EarlyRead>();
    early->path = path;
    early->fallback = fallback;
    early->worker = std::make_shared<RegisterWorker>();
    early->Post(std::move(first), std::move(starts));
    return early;
}

void RegisterDocument::StartLoading(const std::string& path, const std::string& fallback) {
    if (m_early && m_early->path == path) {  // already under way (taken at start-up)
        m_loading = true;
        KeepTicking();
        return;
    }
    LetGo(std::exchange(m_early, nullptr));
    auto early = std::make_shared<EarlyRead>();
    early->path = path;
    early->fallback = fallback;
    // A write given up holds the worker until its disk answers: the reading
    // (Options chose another register) does not queue behind it.
    if (m_heldBy) {
        m_worker = std::make_shared<RegisterWorker>();
        m_heldBy = 0;
    }
    early->worker = m_worker;
    early->Post({}, onReadingStarts);
    m_early = std::move(early);
    m_loading = true;
    FollowReading();
}

void RegisterDocument::TakeEarlyRead(std::shared_ptr<EarlyRead> early) {
    // The register counts as loading once StartLoading asks for this reading.
    LetGo(std::exchange(m_early, std::move(early)));
    FollowReading();
}

void RegisterDocument::FollowReading() {
    m_readingTold = false;
    if (!m_early) return;
    const uint64_t reading = ++m_reading;
    std::unique_lock<std::mutex> hold(m_early->slot->mutex);
    m_early->slot->tell = [mailbox = m_mailbox, reading](bool ended) {
        mailbox->Put([reading, ended](RegisterDocument& d) { d.TakeReadingNews(reading, ended); });
    };
    // What came before the document followed it is told now.
    const bool first = m_early->slot->firstRows.has_value(), ended = m_early->slot->done;
    const auto tell = m_early->slot->tell;
    hold.unlock();
    if (first) tell(false);
    if (ended) tell(true);
    KeepTicking();
}

void RegisterDocument::TakeReadingNews(uint64_t reading, bool ended) {
    if (reading != m_reading || !m_early) return;
    if (!ended) {
        if (onFirstRows) onFirstRows();
    } else if (!std::exchange(m_readingTold, true) && onReadingEnded) {
        onReadingEnded();
    }
}

void RegisterDocument::LetGo(std::shared_ptr<EarlyRead> early) {
    // A read no longer wanted ends by itself; what comes next does not queue
    // behind it.
    if (early && early->worker == m_worker && !early->Done()) m_worker = std::make_shared<RegisterWorker>();
}

bool RegisterDocument::EarlyReadDone() const { return !m_early || m_early->Done(); }

bool RegisterDocument::ReadStalled() {
    return m_early && !m_early->Done() && m_early->StillFor(m_clock()) >= m_stallLimit;
}

bool RegisterDocument::TakeFirstRows() {
    if (!m_early) return false;
    std::optional<RegisterModel> rows;
    {
        std::lock_guard<std::mutex> hold(m_early->slot->mutex);
        rows = std::exchange(m_early->slot->firstRows, std::nullopt);
    }
    if (!rows) return false;
    m_model = std::move(*rows);
    m_showingFirstRows = true;
    return true;
}

void RegisterDocument::DropFirstRows() {
    m_loading = false;
    if (std::exchange(m_showingFirstRows, false)) m_model.Clear();
}

int RegisterDocument::ReadPercent() const { return m_early ? m_early->progress->Percent() : 0; }

void RegisterDocument::Load(const std::string& path) {
    m_path = path;
    m_loadFoundNoFile = false;
    m_seen = Seen();
    m_unreached = false;
    if (!m_early || m_early->path != path) StartLoading(path);
    const std::shared_ptr<EarlyRead> early = m_early;
    early->StillFor(m_clock());  // counted from here at the latest
    std::unique_lock<std::mutex> hold(early->slot->mutex);
    // A reading that moves its bytes is waited for however long it takes; one
    // that moves none for the stall limit is a disk that does not answer (a
    // window asks only once the reading ended or stalled: it never waits here).
    while (!early->slot->done) {
        if (early->StillFor(m_clock()) >= m_stallLimit) {
            hold.unlock();
            m_unreached = true;
            m_loading = false;
            LetGo(std::exchange(m_early, nullptr));
            throw RegisterError(CannotOpen(path) +
                                ".\nThe disk or the shared folder that holds it does not answer; nothing was read.");
        }
        early->slot->finished.wait_for(hold, std::chrono::milliseconds(50));
    }
    m_early.reset();
    if (!early->slot->readPath.empty()) m_path = early->slot->readPath;
    m_loadFoundNoFile = early->slot->noFile;
    if (early->slot->error) {
        // Until the register is read, nothing is written where it may be.
        m_unreached = true;
        m_loading = false;
        throw RegisterError(*early->slot->error);
    }
    m_loaded = std::move(*early->slot->loaded);
    early->slot->loaded.reset();
}

void RegisterDocument::Fill() {
    m_showingFirstRows = false;
    m_loading = false;
    m_model = std::move(m_loaded.rows);
    m_seen = m_loaded.seen;
    m_pending.clear();
    ++m_generation;
    ++m_changes;
    m_loaded = Loaded();
}

void RegisterDocument::Retarget(const std::string& path) {
    m_loading = false;
    m_path = path;
    m_seen = Seen();
    m_unreached = false;
    ++m_changes;
}

void RegisterDocument::Replace(Loaded fresh) {
    if (onRowsReplacing) onRowsReplacing();
    m_model = std::move(fresh.rows);
    m_seen = fresh.seen;
    ++m_generation;
    ++m_changes;
    for (const Edit& edit : m_pending) Apply(m_model, edit);
    if (onRowsReplaced) onRowsReplaced();
}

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
    m_closing = true;
    StopReadingText();
    if (!m_putOff.empty()) {
        m_putOff.clear();
        if (onPutOff) onPutOff(false);
    }
    KeepTicking();
}

bool RegisterDocument::PutOffWhileBusy(std::function<void()> command) {
    if (m_closing) return true;  // dropped: the window goes
    // Behind others that wait, too: commands keep their order. One that was
    // waiting and is run now goes ahead, or back to the front.
    if (!MustWait() && (m_runningPutOff || m_putOff.empty())) return false;
    const bool first = m_putOff.empty();
    if (m_runningPutOff)
        m_putOff.insert(m_putOff.begin(), std::move(command));
    else
        m_putOff.push_back(std::move(command));
    if (first && onPutOff) onPutOff(true);
    return true;
}

void RegisterDocument::RunPutOff(const std::function<void(const std::function<void()>&)>& run) {
    if (m_runningPutOff) return;
    while (!m_putOff.empty() && !m_closing && !MustWait()) {
        std::function<void()> command = std::move(m_putOff.front());
        m_putOff.erase(m_putOff.begin());
        if (m_putOff.empty() && onPutOff) onPutOff(false);
        m_runningPutOff = true;
        try {
            run(command);
        } catch (...) {
            m_runningPutOff = false;
            throw;
        }
        m_runningPutOff = false;
    }
}

void RegisterDocument::KeepTicking() {
    const bool ticking = !m_closing && (Working() || m_loading);
    if (!m_ticker) {
        if (!ticking) return;
        m_ticker = std::make_unique<Ticker>();
        m_ticker->Run(m_mailbox);
    }
    std::lock_guard<std::mutex> hold(m_ticker->mutex);
    m_ticker->ticking = ticking;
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
    // the share answers, and a step under way there may take long.
    const uint64_t progress = change.job->meter.Done(), lockMark = change.job->lockMark.Done();
    if (progress != change.progress || lockMark != change.lockMark) {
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

void RegisterDocument::Deliver() {
    if (m_closing) return;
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
            m_mailbox->arrived.wait_for(hold, std::chrono::milliseconds(10),
                                        [&] { return !m_mailbox->outcomes.empty(); });
        }
        Deliver();
    }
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

void RegisterDocument::ReadText(TextDone done) {
    StopReadingText();  // one at a time
    auto read = std::make_unique<TextRead>();
    read->id = ++m_nextJob;
    read->done = std::move(done);
    read->movedAt = m_clock();
    m_worker->Post([mailbox = m_mailbox, path = m_path, meter = read->meter, id = read->id] {
        auto text = std::make_shared<std::optional<RegisterText>>();
        std::string error;
        try {
            *text = RegisterText::Load(path, nullptr, meter.get());
        } catch (const std::exception& e) {
            error = e.what();
        }
        mailbox->Put([id, text, error](RegisterDocument& d) { d.TakeText(id, std::move(*text), error); });
    });
    m_textRead = std::move(read);
    KeepTicking();
}

void RegisterDocument::StopReadingText() {
    m_textRead.reset();
    KeepTicking();
}

void RegisterDocument::TakeText(uint64_t id, std::optional<RegisterText> text, const std::string& error) {
    if (!m_textRead || m_textRead->id != id) return;  // stopped, or told as stalled
    const TextDone done = std::move(m_textRead->done);
    m_textRead.reset();
    if (done) done(std::move(text), error);
}

void RegisterDocument::GiveUpTextIfStalled() {
    if (!m_textRead) return;
    TextRead& read = *m_textRead;
    const auto now = m_clock();
    // By the stores' rule: a reading whose bytes stand still for the stall
    // limit (or that waits behind work held by such a disk) does not answer.
    if (const uint64_t seen = read.meter->Done(); seen != read.seen) {
        read.seen = seen;
        read.movedAt = now;
        return;
    }
    if (now - read.movedAt < m_stallLimit) return;
    const TextDone done = std::move(read.done);
    m_textRead.reset();
    if (done)
        done(std::nullopt,
             CannotOpen(m_path) + ".\nThe disk or the shared folder that holds it does not answer; nothing was read.");
}

RegisterText RegisterDocument::ReadText() {
    std::optional<RegisterText> got;
    std::string failed;
    bool ended = false;
    ReadText([&](std::optional<RegisterText> text, const std::string& error) {
        got = std::move(text);
        failed = error;
        ended = true;
    });
    DeliverUntil([&] { return ended; });
    if (!got) throw RegisterError(failed);
    return std::move(*got);
}

RegisterDocument::Selection RegisterDocument::Select(std::vector<size_t> rows) const {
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
