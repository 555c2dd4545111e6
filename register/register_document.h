#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "register_model.h"
#include "register_text.h"
#include "registration_item.h"

namespace corv {

// The operator's register: its path, the list's rows, and the file they came
// from. Other programs write the same file (the Registration Application, a
// second copy of ours, a colleague on a shared folder), so a change is never
// written over a file this document has not seen: under the writers' lock the
// file is compared with the one last read or written, read again when it is
// another, and the change is made to the fresh rows. A change the file does not
// hold yet (its write failed) is kept and made again on every fresh read.
class RegisterDocument {
public:
    // Told around a reading that replaces the rows, so that views can note
    // their place by Registration ID before and find it again after.
    std::function<void()> onRowsReplacing, onRowsReplaced;

    // Starts reading the register at path, rows and all, on another thread, so
    // that start-up builds its window meanwhile. Load takes the result when it
    // is asked for the same path (and reports its error then); nothing is
    // shown or written before that.
    void StartLoading(const std::string& path);
    // The same before the document exists, for a program's first moments: the
    // read is handed to the document with TakeEarlyRead.
    struct EarlyRead;
    static std::shared_ptr<EarlyRead> StartReading(const std::string& path);
    void TakeEarlyRead(std::shared_ptr<EarlyRead> early);
    // Reads the register at path; the rows stay as they are until Fill.
    // Throws RegisterError("Cannot open file <path>").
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

    // Runs as a write replaces the file: before its first line, before it
    // compares the file once more, and between that and the rename (for tests
    // of writers that slip in and of bytes lost under the rows).
    enum class ReplaceStep { WhileWriting, BeforeCheck, BeforeRename };
    std::function<void(ReplaceStep)> duringReplace;

private:
    struct Edit {
        bool store = true;
        RegistrationItem item;           // a store
        std::vector<std::string> lines;  // a delete: the written lines to remove
    };
    class Transaction;

    void Reload();
    void ReloadFrom(InputFile& file);
    // The rows become the text's, with the changes the file does not hold made again.
    void Replace(const std::function<void()>& fill, const FileIdentity& identity);
    void Apply(const Edit& edit);

    std::string m_path;
    FileIdentity m_seen;  // the file as last read or written here
    RegisterModel m_model;
    std::vector<Edit> m_pending;  // changes the file does not hold yet
    uint64_t m_generation = 0;

    // What Load read, for Fill: rows made, but not yet the list's.
    struct Loaded {
        FileIdentity identity;
        RegisterModel rows;
    };
    static Loaded Read(const std::string& path);
    Loaded m_loaded;
    std::shared_ptr<EarlyRead> m_early;

public:
    struct EarlyRead {
        std::string path;
        std::future<Loaded> result;
    };
};

}  // namespace corv
