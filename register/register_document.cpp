#include "register_document.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/toolkit_start.h"
#include "register_error.h"

namespace corv {

namespace {

// Another writer of ours holds the lock for one write: a fraction of a second
// for a million records.
constexpr int kLockWaitMs = 10000;
// Writes that found the file replaced just before their rename, then give up.
constexpr int kMaxAttempts = 5;
// Appends taken into one write just before its rename, then it counts as raced.
constexpr int kMaxAppendRounds = 20;

}  // namespace

// Holds the writers' lock from the comparison with the file to the end of the
// write, so that no writer of ours comes in between.
class RegisterDocument::Transaction {
public:
    explicit Transaction(RegisterDocument& document)
        : m_document(document), m_lock(document.m_path, kLockWaitMs) {
        if (!m_lock.Held() && !m_lock.Unavailable()) {
            m_failure = "The register file " + document.m_path +
                        " is being written by another program; the change was not written";
            return;
        }
        try {
            CatchUp();
        } catch (const RegisterError& error) {
            m_failure = error.what();
        }
    }

    // Writes every row. A file that changed after it was compared is read
    // again, the changes are made again on its rows, and the write starts over.
    void Write() {
        if (m_failure) throw RegisterError(*m_failure);
        RegisterDocument& d = m_document;
        for (int attempt = 1;; ++attempt) {
            AtomicFileWriter writer(d.m_path, m_lock);
            // The file being replaced, held open across the rename: a writer that
            // takes no lock may still write into it in that instant.
            InputFile replaced;
            bool holding = false, started = false;
            const bool written =
                writer.Open() && d.m_model.Write([&](std::string_view piece) {
                    if (!std::exchange(started, true) && d.duringReplace) d.duringReplace(ReplaceStep::WhileWriting);
                    return writer.Write(piece);
                }) &&
                writer.Commit([&] {
                    if (d.duringReplace) d.duringReplace(ReplaceStep::BeforeCheck);
                    if (d.m_model.BytesLost()) return false;  // the rows written may hold zeros: read and write again
                    holding = m_base.exists && replaced.Open(d.m_path);
                    const bool same = holding ? TakeAppendedRecords(replaced, writer) : IdentityOf(d.m_path) == m_base;
                    // Where an open file cannot be replaced, it is let go: there a
                    // writer that holds it open keeps the rename waiting instead.
                    if (holding && !kReplacesOpenFiles) {
                        replaced.Close();
                        holding = false;
                    }
                    if (same && d.duringReplace) d.duringReplace(ReplaceStep::BeforeRename);
                    return same;
                });
            const bool lastAttempt = attempt == kMaxAttempts;
            if (written) {
                d.m_seen = writer.Written();
                if (!holding || replaced.Identity() == m_base) {
                    d.m_pending.clear();
                    return;
                }
                // Written into while it was replaced: its rows, with the changes
                // made again, go into the file once more.
                if (lastAttempt) throw KeptChanging();
                d.ReloadFrom(replaced);
                d.m_seen = writer.Written();  // what the path holds now: the next write replaces it
                m_base = d.m_seen;
                continue;
            }
            if (!writer.Raced()) throw RegisterError("Cannot create file " + d.m_path);
            if (lastAttempt) throw KeptChanging();
            CatchUp();
        }
    }

private:
    // Whether the file being replaced is still the one compared. Records that
    // a writer without the lock appended to it since are added to the rows and
    // to the end of the new file, so that a steady appender cannot keep a whole
    // write from ever finishing; any other change is not.
    bool TakeAppendedRecords(InputFile& replaced, AtomicFileWriter& writer) {
        for (int round = 0; round < kMaxAppendRounds; ++round) {
            const FileIdentity now = replaced.Identity();
            if (now == m_base) return true;
            if (now.device != m_base.device || now.inode != m_base.inode || now.size <= m_base.size) return false;
            // Whole lines after a line end: what an append of records looks like.
            std::string tail(now.size - m_base.size + 1, '\n');
            const uint64_t from = m_base.size ? m_base.size - 1 : 0;
            if (!replaced.ReadAt(tail.data() + (m_base.size ? 0 : 1), tail.size() - (m_base.size ? 0 : 1), from))
                return false;
            if (tail.front() != '\n' || tail.back() != '\n') return false;
            tail.erase(0, 1);
            if (!writer.AppendBeforeReplace(tail)) return false;
            m_document.m_model.AppendLines(tail);
            m_base = now;
        }
        return false;
    }

    // Reads the file again when it is not the one last seen. A file that is
    // not there leaves the rows as they are: they all go into the new file.
    void CatchUp() {
        const FileIdentity disk = IdentityOf(m_document.m_path);
        if (disk.exists && (disk != m_document.m_seen || m_document.m_model.BytesLost())) m_document.Reload();
        // Rows whose bytes are gone are never written over the file.
        if (m_document.m_model.BytesLost()) throw RegisterError("Cannot open file " + m_document.m_path);
        m_base = disk.exists ? m_document.m_seen : FileIdentity();
    }

    RegisterError KeptChanging() const {
        return RegisterError("The register file " + m_document.m_path +
                             " kept changing while it was written; the change was not written");
    }

    RegisterDocument& m_document;
    WriterLock m_lock;
    FileIdentity m_base;  // what must still be on disk when the write replaces it
    std::optional<std::string> m_failure;
};

RegisterDocument::Loaded RegisterDocument::Read(const std::string& path) {
    SweepStaleTemporaries(path);  // what a writer killed in the instant before its rename left
    Loaded loaded;
    // A file cut short while its lines were found is read again.
    for (int attempt = 1; attempt == 1 || (loaded.rows.BytesLost() && attempt <= kMaxAttempts); ++attempt)
        loaded.rows.Fill(RegisterText::LoadBytes(path, &loaded.identity));
    return loaded;
}

std::shared_ptr<RegisterDocument::EarlyRead> RegisterDocument::StartReading(const std::string& path) {
    auto early = std::make_shared<EarlyRead>();
    early->path = path;
    early->result = std::async(std::launch::async, [path] {
        GiveWayToTheWindow();
        return Read(path);
    });
    return early;
}

void RegisterDocument::StartLoading(const std::string& path) { m_early = StartReading(path); }

void RegisterDocument::TakeEarlyRead(std::shared_ptr<EarlyRead> early) { m_early = std::move(early); }

void RegisterDocument::Load(const std::string& path) {
    m_path = path;
    m_seen = FileIdentity();
    if (const std::shared_ptr<EarlyRead> early = std::exchange(m_early, nullptr); early && early->result.valid()) {
        if (early->path == path) {
            m_loaded = early->result.get();  // waits; a read that failed throws here, where a plain one would
            return;
        }
        try {
            early->result.get();  // a path no longer wanted: its result and its error go
        } catch (const std::exception&) {
        }
    }
    m_loaded = Read(path);
}

void RegisterDocument::Fill() {
    m_model = std::move(m_loaded.rows);
    m_seen = m_loaded.identity;
    m_pending.clear();
    ++m_generation;
    m_loaded = Loaded();
}

void RegisterDocument::Retarget(const std::string& path) {
    m_path = path;
    m_seen = FileIdentity();
}

void RegisterDocument::Reload() {
    FileIdentity identity;
    const std::shared_ptr<const FileBytes> loaded = RegisterText::LoadBytes(m_path, &identity);
    if (!identity.exists) return;  // gone since it was compared: keep the rows
    Replace([&] { m_model.Fill(loaded); }, identity);
}

void RegisterDocument::ReloadFrom(InputFile& file) {
    FileIdentity identity;
    const RegisterText text = RegisterText::Read(file, m_path, &identity);
    Replace([&] { m_model.Fill(text); }, identity);
}

void RegisterDocument::Replace(const std::function<void()>& fill, const FileIdentity& identity) {
    if (onRowsReplacing) onRowsReplacing();
    fill();
    m_seen = identity;
    ++m_generation;
    for (const Edit& edit : m_pending) Apply(edit);
    if (onRowsReplaced) onRowsReplaced();
}

bool RegisterDocument::ReloadIfChanged() {
    const FileIdentity disk = IdentityOf(m_path);
    if (!disk.exists || (disk == m_seen && !m_model.BytesLost())) return false;
    const uint64_t before = m_generation;
    try {
        Reload();
    } catch (const RegisterError&) {
        return false;  // unreadable for now: the rows stay, and the next look tries again
    }
    return m_generation != before;
}

void RegisterDocument::Apply(const Edit& edit) {
    if (edit.store) {
        if (const auto row = m_model.Find(edit.item.RegID, true))
            m_model.Update(*row, edit.item);
        else
            m_model.Append(edit.item);
    } else {
        m_model.EraseLines(edit.lines);
    }
}

RegisterDocument::StoreOutcome RegisterDocument::Store(const RegistrationItem& item, bool overwriteConfirmed) {
    Transaction transaction(*this);
    if (!overwriteConfirmed && m_model.Find(item.RegID, true)) return StoreOutcome::NeedsOverwriteQuestion;
    Edit edit{true, item, {}};
    Apply(edit);  // a record that cannot be a line changes nothing and goes no further
    m_pending.push_back(std::move(edit));
    transaction.Write();
    return StoreOutcome::Stored;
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

size_t RegisterDocument::Delete(const Selection& selection) {
    Transaction transaction(*this);
    const bool sameRows = selection.generation == m_generation && selection.rows.size() == selection.lines.size() &&
                          (selection.rows.empty() || selection.rows.back() < m_model.Size());
    size_t removed;
    if (sameRows) {
        m_model.Erase(selection.rows);
        removed = selection.rows.size();
    } else {
        removed = m_model.EraseLines(selection.lines);
    }
    if (removed == 0) return 0;
    m_pending.push_back(Edit{false, {}, selection.lines});
    transaction.Write();
    return removed;
}

}  // namespace corv
