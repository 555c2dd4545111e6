#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "file_job.h"
#include "platform/file_io.h"
#include "platform/file_timings.h"
#include "register_model.h"
#include "register_text.h"
#include "register_worker.h"
#include "registration_item.h"

namespace corv {

struct ChangeResult;

// The operator's register: its path, the list's rows, and the file they came
// from. Other programs write the same file (the Registration Application, a
// second copy of ours, a colleague at another desk on the office's share), so
// a change is never written over a file this document has not seen: under the
// writers' lock the file's bytes are compared with those last read or
// written (a share's sizes and times can lag), read again when they differ,
// and the change is made to the fresh rows. A change the file does not hold
// yet (its write failed) is kept and made again on every fresh read.
//
// Who owns what: the document and its rows belong to the thread that made it
// (the window's). Every file operation is a job on the document's one
// RegisterWorker; a job gets copies (the path, the file as last seen, a
// snapshot of the rows) and puts its outcome into a mailbox. Deliver(), on the
// owner's thread, takes the outcomes in order: only there do the rows change.
// Every outcome comes back that way: readings of the register (their first
// rows and their end), stores, deletes, looks and a printout's reading. wake,
// when set, is called from the worker as an outcome arrives, and every tenth
// of a second while work is under way (so that a stall is noticed), so that a
// window can ask for Deliver() from its event loop; the blocking forms (Load
// before the reading's end was told, the Store, Delete and ReadText without a
// callback, ReloadIfChanged) are for programs and tests without one.
//
// The document also holds what the operator's commands ask: one State, and
// from it whether a change may start (MayChange), whether a command must wait
// (MustWait, the put-off commands kept here), and why not (WhyNoChange).
//
// A store decides with its job who has the last word (see FileJob): the owner
// gives a job up when it stalled for the stall limit, and the job renames only
// if it committed first; a store given up is told "nothing was written", one
// past its commit is waited for and told as it ends. A store stalls when
// nothing moves: no byte, no step of its write started or ended (see
// WriteStep), and no renewal of its writers' lock's mark on the share, which
// goes on from the lock's own thread while a step takes long in the system
// (an fsync on a slow share) but stops with a share that does not answer.
class RegisterDocument {
public:
    RegisterDocument();
    ~RegisterDocument();
    RegisterDocument(const RegisterDocument&) = delete;
    RegisterDocument& operator=(const RegisterDocument&) = delete;

    // Told around a reading that replaces the rows, so that views can note
    // their place by Registration ID before and find it again after.
    std::function<void()> onRowsReplacing, onRowsReplaced;
    // Told once when a store past its commit gets no answer from the disk.
    std::function<void(const std::string& message)> onNotAnswering;
    // Told when a store starts waiting for another writer's lock, with
    // "Waiting for USER on HOST to finish storing…", and with "" when it no
    // longer waits.
    std::function<void(const std::string& message)> onWaitingForLock;
    // Called on the reading's thread as a reading of the whole register starts:
    // a window lets it give way to the window's thread there. The core itself
    // never waits for a window (a program without one would wait for nothing).
    std::function<void()> onReadingStarts;
    // Told from Deliver() when the register's reading has its first rows
    // (onFirstRows), and when it ended or stalled (onReadingEnded: Load then
    // takes its result or its error without waiting).
    std::function<void()> onFirstRows, onReadingEnded;
    // Called on the worker's thread when an outcome waits for Deliver().
    void SetWake(std::function<void()> wake);
    // A job that stalls this long is given up (or, past its commit, told as
    // not answering); a reading that moves no byte this long is not answering.
    void SetDeadline(std::chrono::milliseconds stall) { m_stallLimit = stall; }
    // Where the stall limit's time comes from, and that of the stale time of
    // another writer's lock (tests drive their own; read on the worker too).
    void SetClock(TimeSource clock) { m_clock = std::move(clock); }
    // Another writer's lock whose mark stands still this long is taken for
    // left by the dead (for tests; see LockWait).
    void SetLockStaleAfter(std::chrono::milliseconds stale) { m_lockStaleAfter = stale; }

    // Starts reading the register at path, rows and all, on the worker, so
    // that the window is shown and answers meanwhile (one under way for the
    // same path goes on). Load takes the result when it is asked for the same
    // path (and reports its error then); nothing is shown or written before that.
    // With a fallback, a path that names no register (see NamesNoRegister) is
    // not read: the fallback is, and Load makes it the document's path. The
    // file is asked on the worker: a share's server may not answer.
    void StartLoading(const std::string& path, const std::string& fallback = {});
    // The same before the document exists, for a program's first moments: the
    // read runs on a worker of its own, which the document takes over with
    // TakeEarlyRead. first, when given, runs on that thread once the first
    // rows are read, before the rest (a test holds a reading there); starts,
    // when given, runs there before anything is read (see onReadingStarts).
    struct EarlyRead;
    static std::shared_ptr<EarlyRead> StartReading(const std::string& path, std::function<void()> first = {},
                                                   const std::string& fallback = {},
                                                   std::function<void()> starts = {});
    // No path, or no file at it in a folder on this computer's disk that can
    // be reached, after about a second of looks (a file replaced by another
    // writer may be absent a moment); never a path on a share. A folder that
    // cannot be reached (a share whose server is down) keeps its path: the
    // load tells the operator, and the setting still names the team's register.
    static bool NamesNoRegister(const std::string& path);
    void TakeEarlyRead(std::shared_ptr<EarlyRead> early);
    // Whether a started read has its result, so that Load would not wait, and
    // how far it has come (0 to 99) until then.
    bool EarlyReadDone() const;
    // Whether a started read has moved no byte for the stall limit: Load then
    // gives it up at once (a disk that does not answer).
    bool ReadStalled();
    int ReadPercent() const;
    // The register's first rows, read before the rest, become the rows to
    // show until Fill (true when they did); DropFirstRows takes them away
    // again when the reading failed. Only where no rows of another register
    // are kept: at start-up.
    bool TakeFirstRows();
    void DropFirstRows();
    // Takes the reading of the register at path; the rows stay as they are
    // until Fill. Once onReadingEnded was told it does not wait; before, it
    // waits (a program without an event loop). Throws RegisterError("Cannot
    // open file <path>" and the cause), also for a reading that stalled.
    void Load(const std::string& path);
    // Whether the last Load found no file at its path (read as no rows, or
    // failed because its folder cannot be reached).
    bool LoadFoundNoFile() const { return m_loadFoundNoFile; }
    // The rows become the loaded file's; the document's path becomes its path.
    void Fill();
    // A new path whose file does not exist yet: the rows stay, and the next
    // change writes them all to it.
    void Retarget(const std::string& path);

    const std::string& Path() const { return m_path; }
    const RegisterModel& Model() const { return m_model; }
    // Grows each time the rows are replaced by a reading of the file.
    uint64_t Generation() const { return m_generation; }
    // Grows with every change of the rows: a reading, a store, a delete.
    uint64_t RowsVersion() const { return m_rowsVersion; }
    // The rows hold a change that no write has put into the file yet, or one
    // is being written.
    bool HasUnwrittenChanges() const { return !m_pending.empty() || m_change != nullptr; }

    // What the document does now. Every command asks it the same two
    // questions: may the operator change the register now (MayChange), and
    // must a command that needs the rows, or the file as the work leaves it,
    // wait (MustWait); WhyNoChange says why, for the status bar and screen readers.
    enum class State {
        Loading,                 // the register is being read; its rows are not the list's yet
        Ready,                   // nothing under way
        Looking,                 // looking whether another program changed the file
        Storing,                 // a change is being written
        WaitingForLock,          // a change waits for another writer's lock
        WaitingForEarlierWrite,  // a change waits behind a write that was given up and still holds the disk
        GivenUp,                 // a write was given up (nothing written) and still holds the disk
        NotAnswering,            // a write past its commit gets no answer from the disk
        Closing,                 // the window goes: nothing more is told
    };
    State CurrentState() const;
    // A store or a delete may start now: also behind a write that was given
    // up (the new one waits its turn and says so), never while a write past
    // its commit may still replace the file, nor during a load or another change.
    bool MayChange() const;
    // A command that acts on the whole register waits (see PutOffWhileBusy):
    // during a load, and while a change is on its way.
    bool MustWait() const;
    // A change is on its way: being written or waiting for its turn.
    bool ChangeUnderWay() const {
        const State state = CurrentState();
        return state == State::Storing || state == State::WaitingForLock || state == State::WaitingForEarlierWrite;
    }
    // The operator stops a store waiting for another writer's lock, or for an
    // earlier write given up: it ends with stoppedWaiting, its change kept in
    // the rows for the next store.
    void StopWaiting();
    // Why not, or what the change waits for; empty when nothing holds it.
    std::string WhyNoChange() const;
    // The window goes: nothing more is delivered and nothing put off runs.
    void Close();

    // A command given while MustWait() (or while others wait before it) is
    // kept and run, in the order given, once nothing holds it; true when it
    // was put off. A put-off command that puts itself off again goes back to the front.
    bool PutOffWhileBusy(std::function<void()> command);
    // Runs what was put off, one at a time, through run, while nothing holds it.
    void RunPutOff(const std::function<void(const std::function<void()>&)>& run);
    bool HasPutOff() const { return !m_putOff.empty(); }
    // Told when commands start or stop waiting (the busy pointer).
    std::function<void(bool waiting)> onPutOff;

    // What a store or a delete ended with, told to its callback on the owner's thread.
    struct ChangeOutcome {
        bool written = false;
        bool needsOverwriteQuestion = false;  // a store whose ID a row has: nothing done
        size_t removed = 0;                   // a delete: how many rows went
        bool stoppedWaiting = false;          // the operator stopped waiting for the lock
        std::optional<std::string> error;     // why the file does not hold the change
        std::optional<std::string> warning;   // written, but records another program added were lost: why
    };
    using ChangeDone = std::function<void(const ChangeOutcome&)>;

    // Stores a record from the screen: overwrites the first row with its
    // Registration ID (compared without regard to case), or appends it. Without
    // overwriteConfirmed, a record whose ID a row has (in the fresh rows) is not
    // stored and the outcome asks the overwrite question. A change that could
    // not be written stays in the rows. done runs from Deliver().
    void Store(const RegistrationItem& item, bool overwriteConfirmed, ChangeDone done);
    // The same, waiting: throws RegisterError when the file was not written.
    enum class StoreOutcome { Stored, NeedsOverwriteQuestion };
    StoreOutcome Store(const RegistrationItem& item, bool overwriteConfirmed);

    // Rows chosen for deletion, taken before the operator is asked: the rows
    // stand for their lines if the file is read again meanwhile.
    struct Selection {
        std::vector<size_t> rows;
        std::vector<std::string> lines;
        uint64_t generation = 0;
    };
    Selection Select(std::vector<size_t> rows) const;
    // Deletes the chosen records: the rows themselves while the rows are those
    // they were chosen from, otherwise the first row with each line's bytes;
    // records gone already are skipped. Writes when any went.
    void Delete(const Selection& selection, ChangeDone done);
    // The same, waiting; returns how many went.
    size_t Delete(const Selection& selection);

    // Looks on the worker whether the file is another than the one last read
    // or written, and reads it when it is; its rows replace the list's at
    // Deliver(), unless the rows or the file changed meanwhile. A file that is
    // gone or cannot be read leaves the rows as they are. None starts while
    // another job of the document runs.
    void LookForChanges();
    // The same, waiting; true when the rows were replaced.
    bool ReloadIfChanged();

    // Reads the register file's text on the worker for a printout; done gets
    // it (or why not) from Deliver(). A reading that moves no byte for the
    // stall limit is told as not answering; StopReadingText drops it (done is
    // not called then).
    using TextDone = std::function<void(std::optional<RegisterText> text, const std::string& error)>;
    void ReadText(TextDone done);
    void StopReadingText();
    bool ReadingText() const { return m_textRead != nullptr; }
    // The same, waiting (for programs without an event loop).
    RegisterText ReadText();

    // Finds, on a thread of its own, every row that holds matcher's text in
    // any field, over the rows as they stand; done gets them in list order
    // from Deliver(). A change of the rows, a new count and StopCounting drop
    // it (done is not called then): the rows are read where they are, never
    // copied, and nothing changes them while a count reads them.
    using MatchesDone = std::function<void(std::shared_ptr<const std::vector<uint32_t>> rows)>;
    void CountMatches(std::shared_ptr<const FieldMatcher> matcher, MatchesDone done);
    void StopCounting();
    bool Counting() const { return m_count != nullptr; }

    // Takes the outcomes that arrived, in order, and gives up a job that made
    // no progress for the stall limit. Called on the owner's thread.
    void Deliver();
    // Waits for the mailbox and delivers, until done says so (for programs
    // and tests without an event loop).
    void DeliverUntil(const std::function<bool()>& done);
    // Whether any job of the document is under way.
    bool Working() const;
    // How many outcomes wait for Deliver() (for tests of what waits behind a box).
    size_t OutcomesWaiting() const;

    // Runs as a write replaces the file: before its first line, before it
    // compares the file once more, and between its commit and the rename (for
    // tests of writers that slip in, of bytes lost under the rows and of a
    // disk that stops answering). It runs on the worker's thread.
    enum class ReplaceStep { WhileWriting, BeforeCheck, BeforeRename };
    std::function<void(ReplaceStep)> duringReplace;
    // Runs at each step of a write as it starts and ends, after the stall
    // meter saw it, on the thread that takes it (the worker's, or the lock's
    // own for its mark): tests hold a step there (a share that is slow, or
    // one that does not answer).
    StepHook duringStep;
    // Runs on the worker as a look for another program's change begins (tests
    // hold a look there: a share that stops answering under it).
    std::function<void()> duringLook;

    // The file as last read or written here.
    struct Seen {
        FileIdentity identity;
        uint64_t digest = 0;
    };
    // What a reading made: rows not yet the list's, and the file they came from.
    struct Loaded {
        Seen seen;
        RegisterModel rows;
    };
    struct Edit {
        bool store = true;
        RegistrationItem item;           // a store
        std::vector<std::string> lines;  // a delete: the written lines to remove
    };
    static void Apply(RegisterModel& rows, const Edit& edit);

    // Readings of the register file, on the worker.
    static Loaded Read(const std::string& path, ReadProgress* progress = nullptr);
    // A reading for Load: a folder that cannot be reached is an error here.
    static Loaded ReadOpen(InputFile& file, const std::string& path);

    struct EarlyRead;
    struct Mailbox;

private:
    struct LookResult;
    struct Change;    // the change under way
    struct TextRead;  // a printout's reading under way
    struct Ticker;
    struct MatchCount;  // a count of the rows that hold a text

    void LetGo(std::shared_ptr<EarlyRead> early);
    void StartChange(Edit edit, bool confirmed, std::optional<Selection> selection, ChangeDone done);
    void TakeChange(ChangeResult& result);
    void TakeLook(LookResult& result);
    void GiveUpIfStalled();
    // The change under way ends as given up or stopped: its edit stays in the rows.
    void GiveUp(ChangeOutcome outcome);
    void TellWaiting();
    void FollowReading();
    void TakeReadingNews(uint64_t reading, bool ended);
    void TakeCount(uint64_t id, std::shared_ptr<const std::vector<uint32_t>> rows);
    // Before anything changes the rows: a count reading them stops first.
    void RowsChanging();
    void TakeText(uint64_t id, std::optional<RegisterText> text, const std::string& error);
    void GiveUpTextIfStalled();
    // The mailbox's ticks (which notice a stall) run while anything is under way.
    void KeepTicking();
    // The rows become fresh's, with the changes the file does not hold made again.
    void Replace(Loaded fresh);

    std::string m_path;
    Seen m_seen;
    // The register could not be reached when it was last read: until it is,
    // nothing is written to its path.
    bool m_unreached = false;
    RegisterModel m_model;
    std::vector<Edit> m_pending;  // changes the file does not hold yet
    uint64_t m_generation = 0;
    uint64_t m_changes = 0;  // grows with every change of rows or file: stale looks are dropped
    std::chrono::milliseconds m_stallLimit = kStallLimit;
    TimeSource m_clock = SteadyClock();
    std::chrono::milliseconds m_lockStaleAfter = kLockStaleAfter;

    std::shared_ptr<RegisterWorker> m_worker;
    std::shared_ptr<Mailbox> m_mailbox;
    std::unique_ptr<Change> m_change;
    // A write given up that still holds the worker (a disk that does not
    // answer): the next change waits behind it. Its job's number; 0 when none.
    uint64_t m_heldBy = 0;
    std::unique_ptr<TextRead> m_textRead;
    std::unique_ptr<Ticker> m_ticker;
    bool m_looking = false;
    bool m_loading = false;
    bool m_closing = false;
    uint64_t m_reading = 0;       // the number of the reading followed
    bool m_readingTold = false;   // its end (or stall) was told
    std::vector<std::function<void()>> m_putOff;
    bool m_runningPutOff = false;
    bool m_showingFirstRows = false;
    uint64_t m_nextJob = 0;

    Loaded m_loaded;
    std::shared_ptr<EarlyRead> m_early;
    bool m_loadFoundNoFile = false;
    uint64_t m_rowsVersion = 0;
    // Last: it goes first, so that no count reads the rows as they go.
    std::unique_ptr<MatchCount> m_count;
};

}  // namespace corv
