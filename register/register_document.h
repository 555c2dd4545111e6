#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "file_worker.h"
#include "platform/file_io.h"
#include "register_model.h"
#include "register_text.h"
#include "registration_item.h"

namespace corv {

// The operator's register: its path, the list's rows, and the file they came
// from. Other programs write the same file (the Registration Application, a
// second copy of ours, a colleague at another desk on the office's share), so
// a change is never written over a file this document has not seen: under the
// writers' lock the file's bytes are compared with those last read or
// written (a share's sizes and times can lag), read again when they differ,
// and the change is made to the fresh rows. A change the file does not hold
// yet (its write failed) is kept and made again on every fresh read.
//
// The file work runs on threads of its own with a deadline (see FileWorker);
// the rows change only on the caller's thread, between those steps, so a
// window may read them at any time. A register that was there and is gone (a
// share taken away) is never written anew.
class RegisterDocument {
public:
    RegisterDocument();
    ~RegisterDocument();

    // Told around a reading that replaces the rows, so that views can note
    // their place by Registration ID before and find it again after.
    std::function<void()> onRowsReplacing, onRowsReplaced;
    // Called every few milliseconds while the document waits for the disk.
    void SetWhileWaiting(std::function<void()> pump) { m_worker.whileWaiting = std::move(pump); }
    void SetDeadline(std::chrono::milliseconds deadline) { m_worker.deadline = deadline; }

    // Starts reading the register at path, rows and all, on another thread, so
    // that the window is shown and answers meanwhile (one under way for the
    // same path goes on). Load takes the result when it is asked for the same
    // path (and reports its error then); nothing is shown or written before that.
    void StartLoading(const std::string& path);
    // The same before the document exists, for a program's first moments: the
    // read is handed to the document with TakeEarlyRead. first, when given,
    // runs on the reading thread before it reads (a test holds a reading there).
    struct EarlyRead;
    static std::shared_ptr<EarlyRead> StartReading(const std::string& path, std::function<void()> first = {});
    void TakeEarlyRead(std::shared_ptr<EarlyRead> early);
    // Whether a started read has its result, so that Load would not wait, and
    // how far it has come (0 to 99) until then.
    bool EarlyReadDone() const;
    int ReadPercent() const;
    // Reads the register at path; the rows stay as they are until Fill.
    // Throws RegisterError("Cannot open file <path>" and the cause).
    void Load(const std::string& path);
    // The rows become the loaded file's; the document's path becomes its path.
    void Fill();
    // A new path whose file does not exist yet: the rows stay, and the next
    // change writes them all to it.
    void Retarget(const std::string& path);

    const std::string& Path() const { return m_path; }
    const RegisterModel& Model() const { return m_model; }
    // Grows each time the rows are replaced by a reading of the file.
    uint64_t Generation() const { return m_generation; }
    // The rows hold a change that no write has put into the file yet.
    bool HasUnwrittenChanges() const { return !m_pending.empty(); }
    // Waiting for the disk now (the caller's whileWaiting runs inside a step),
    // or file work that was given up still runs: no change may start.
    bool Busy() const { return m_waiting > 0 || m_worker.Busy(); }
    bool Waiting() const { return m_waiting > 0; }

    // Stores a record from the screen: overwrites the first row with its
    // Registration ID (compared without regard to case), or appends it. Without
    // overwriteConfirmed, a record whose ID a row has (in the fresh rows) is not
    // stored and the answer is NeedsOverwriteQuestion. Throws RegisterError when
    // the file cannot be read or written; the rows keep the change then.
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
    // records gone already are skipped. Writes when any went; returns how many.
    size_t Delete(const Selection& selection);

    // Reads the file again when it exists and is not the one last read or
    // written; true when the rows were replaced. A file that is gone or cannot
    // be read leaves the rows as they are.
    bool ReloadIfChanged();
    // The same without waiting: LookForChanges starts a look on another thread
    // (none when one runs or the document is busy) and calls done from there
    // when it has an answer; TakeChanges, on the caller's thread, replaces the
    // rows with what it found, unless the document changed meanwhile.
    void LookForChanges(std::function<void()> done);
    bool TakeChanges();

    // Runs as a write replaces the file: before its first line, before it
    // compares the file once more, and between that and the rename (for tests
    // of writers that slip in and of bytes lost under the rows). It runs on
    // the thread that writes.
    enum class ReplaceStep { WhileWriting, BeforeCheck, BeforeRename };
    std::function<void(ReplaceStep)> duringReplace;

private:
    struct Edit {
        bool store = true;
        RegistrationItem item;           // a store
        std::vector<std::string> lines;  // a delete: the written lines to remove
    };
    class Transaction;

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
    static Loaded Read(const std::string& path, ReadProgress* progress = nullptr);
    // A reading for Load: a folder that cannot be reached is an error here.
    static Loaded ReadToLoad(const std::string& path, ReadProgress* progress);
    static void LetGo(std::shared_ptr<EarlyRead> early);
    static Loaded ReadOpen(InputFile& file, const std::string& path);

    // Runs file work off this thread, counting the wait; a deadline passed is
    // a RegisterError naming the file and the cause.
    template <typename Work>
    auto OffThread(const char* failure, Work work);
    // The rows become fresh's, with the changes the file does not hold made again.
    void Replace(Loaded fresh);
    void Apply(const Edit& edit);

    std::string m_path;
    Seen m_seen;
    // The register could not be reached when it was last read: until it is,
    // nothing is written to its path.
    bool m_unreached = false;
    RegisterModel m_model;
    std::vector<Edit> m_pending;  // changes the file does not hold yet
    uint64_t m_generation = 0;
    uint64_t m_changes = 0;  // grows with every change of rows or file: stale looks are dropped
    int m_waiting = 0;
    FileWorker m_worker;

    Loaded m_loaded;
    std::shared_ptr<EarlyRead> m_early;
    struct Look;
    std::shared_ptr<Look> m_look;

public:
    struct EarlyRead {
        std::string path;
        std::shared_ptr<ReadProgress> progress;
        std::future<Loaded> result;
    };
};

}  // namespace corv
