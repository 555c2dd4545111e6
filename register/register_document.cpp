#include "register_document.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "content_digest.h"
#include "platform/toolkit_start.h"
#include "register_error.h"

namespace corv {

namespace {

// Another writer holds the lock for one write: a fraction of a second for a
// million records on a disk, some seconds on a share.
constexpr int kLockWaitMs = 5000;
// Writes that found the file replaced just before their rename, then give up.
constexpr int kMaxAttempts = 5;
// Appends taken into one write just before its rename, then it counts as raced.
constexpr int kMaxAppendRounds = 20;

constexpr const char* kNotFound =
    "The register file or the shared folder that holds it cannot be found; nothing was written.";

std::string CannotCreate(const std::string& path) { return "Cannot create file " + DisplayPath(path); }
std::string CannotOpen(const std::string& path) { return "Cannot open file " + DisplayPath(path); }

// The digest of the file's bytes, read in pieces that are not kept.
std::optional<uint64_t> DigestOfFile(const std::string& path, FileIdentity& identity) {
    RefreshCachedAttributes(path);
    InputFile file;
    if (!file.Open(path)) return std::nullopt;
    identity = file.Identity();
    ContentDigest digest;
    std::string piece(1 << 20, '\0');
    for (uint64_t at = 0; at < identity.size;) {
        const uint64_t n = std::min<uint64_t>(piece.size(), identity.size - at);
        if (!file.ReadAt(piece.data(), n, at)) return std::nullopt;
        digest.Add(std::string_view(piece.data(), n));
        at += n;
    }
    if (file.Identity() != identity) return std::nullopt;  // written into meanwhile
    return digest.Value();
}

}  // namespace

struct RegisterDocument::Look {
    std::mutex mutex;
    std::function<void()> done;  // cleared when the document goes
    bool running = false;
    uint64_t changes = 0;  // the document's state the look started from
    std::optional<Loaded> found;
};

RegisterDocument::RegisterDocument() : m_look(std::make_shared<Look>()) {}

RegisterDocument::~RegisterDocument() {
    LetGo(std::move(m_early));
    std::lock_guard<std::mutex> hold(m_look->mutex);
    m_look->done = nullptr;
}

template <typename Work>
auto RegisterDocument::OffThread(const char* failure, Work work) {
    ++m_waiting;
    struct Count {
        int& waiting;
        ~Count() { --waiting; }
    } count{m_waiting};
    try {
        return m_worker.Run(std::move(work));
    } catch (const FileWorker::NoAnswer&) {
        const std::string head = std::string(failure) == "open" ? CannotOpen(m_path) : CannotCreate(m_path);
        throw RegisterError(head + ".\nThe disk or the shared folder that holds it does not answer; nothing was " +
                            (std::string(failure) == "open" ? "read." : "written."));
    }
}

// Holds the writers' lock from the comparison with the file to the end of the
// write, so that no writer of ours comes in between. Each step that touches
// the disk runs off the caller's thread; the rows change on the caller's.
class RegisterDocument::Transaction {
public:
    explicit Transaction(RegisterDocument& document) : m_document(document) {
        RegisterDocument& d = m_document;
        if (d.m_worker.Busy())
            throw RegisterError(
                CannotCreate(d.m_path) +
                ".\nAn earlier write to it has not finished: the disk or the shared folder does not answer.");
        const std::string path = d.m_path;
        auto lock = d.OffThread(
            "write", [path](const FileWorker::Cancelled&) { return std::make_shared<WriterLock>(path, kLockWaitMs); });
        // Without the lock nothing is written (another desk may be writing);
        // the change still goes into the rows, and Write tells why it was not written.
        if (lock->Unavailable()) {
            m_failure = CannotCreate(path) + ".\n" + WhyNotWritten();
            return;
        }
        if (!lock->Held()) {
            m_failure = CannotCreate(path) + ".\nThe file is in use by " + DescribeHolder(lock->Holder()) + ".";
            return;
        }
        m_lock = std::move(lock);
        try {
            CatchUp();
        } catch (...) {
            Release();
            throw;
        }
    }

    ~Transaction() { Release(); }

    // Writes every row. A file that changed after it was compared is read
    // again, the changes are made again on its rows, and the write starts over.
    void Write() {
        RegisterDocument& d = m_document;
        if (m_failure) throw RegisterError(*m_failure);
        if (m_gone) throw RegisterError(CannotCreate(d.m_path) + ".\n" + kNotFound);
        d.m_model.Settle();  // the rows are read on the writing thread from here on
        for (int attempt = 1;; ++attempt) {
            // What the writing thread uses is its own: a write given up may run on.
            Outcome outcome =
                d.OffThread("write", [&d, lock = m_lock, base = m_base](const FileWorker::Cancelled& cancelled) {
                    return WriteOnce(d, *lock, base, cancelled);
                });
            m_base = outcome.base;
            const bool lastAttempt = attempt == kMaxAttempts;
            if (!outcome.appended.empty()) d.m_model.AppendLines(outcome.appended);
            if (outcome.written) {
                d.m_seen = outcome.seen;
                ++d.m_changes;
                if (!outcome.writtenInto) {
                    d.m_pending.clear();
                    return;
                }
                // Written into while it was replaced: its rows, with the changes
                // made again, go into the file once more.
                if (lastAttempt) throw KeptChanging();
                const Seen written = d.m_seen;
                d.Replace(std::move(*outcome.writtenInto));
                d.m_seen = written;  // what the path holds now: the next write replaces it
                m_base = written.identity;
                continue;
            }
            if (outcome.heldOpen)
                throw RegisterError(
                    CannotCreate(d.m_path) +
                    ".\nAnother program holds the file open and the system would not replace it; nothing was written.");
            if (!outcome.raced) throw RegisterError(CannotCreate(d.m_path) + ".\n" + WhyNotWritten());
            if (lastAttempt) throw KeptChanging();
            CatchUp();
        }
    }

private:
    struct Outcome {
        bool written = false, raced = false, heldOpen = false;
        Seen seen;
        FileIdentity base;                  // what must be on disk for the next try
        std::string appended;               // records another writer appended meanwhile
        std::optional<Loaded> writtenInto;  // the replaced file, when it was written into
    };

    // One write of every row, on the writing thread: the rows are only read.
    static Outcome WriteOnce(RegisterDocument& d, const WriterLock& lock, FileIdentity base,
                             const FileWorker::Cancelled& cancelled) {
        Outcome out;
        AtomicFileWriter writer(d.m_path, lock);
        ContentDigest digest;
        // The file being replaced, opened to take in what an appender without
        // the lock added, and held open across the rename where the folder lets
        // an open file be replaced (such a writer may still write into it in
        // that instant). Elsewhere it is let go before the rename, once: a
        // client that lets go of a file in the background would refuse every
        // later try of the rename.
        InputFile replaced;
        bool holding = false, started = false, looked = false;
        const bool keepOpen = ReplacesOpenFiles(d.m_path);
        out.written = writer.Open() && d.m_model.Write([&](std::string_view piece) {
            if (!std::exchange(started, true) && d.duringReplace) d.duringReplace(ReplaceStep::WhileWriting);
            if (cancelled) return false;
            digest.Add(piece);
            return writer.Write(piece);
        }) && writer.Commit([&] {
            if (d.duringReplace) d.duringReplace(ReplaceStep::BeforeCheck);
            if (cancelled || d.m_model.BytesLost()) return false;  // given up, or the rows may hold zeros
            const bool open = holding || (base.exists && !std::exchange(looked, true) && replaced.Open(d.m_path));
            const bool same =
                open ? TakeAppendedRecords(replaced, writer, digest, base, out.appended) : IdentityOf(d.m_path) == base;
            holding = open && keepOpen;
            if (open && !keepOpen) replaced.Close();
            if (same && d.duringReplace) d.duringReplace(ReplaceStep::BeforeRename);
            return same;
        });
        out.raced = writer.Raced() && !cancelled;
        out.heldOpen = writer.HeldOpen();
        out.base = base;
        if (!out.written) return out;
        // The file as the path shows it now: a share's client may number and
        // time it otherwise than the temporary it was written as.
        FileIdentity now = IdentityOf(d.m_path);
        if (!now.exists || now.size != writer.Written().size) now = writer.Written();
        out.seen = Seen{now, digest.Value()};
        if (holding && replaced.Identity() != base) out.writtenInto = ReadOpen(replaced, d.m_path);
        return out;
    }

    // Whether the file being replaced is still the one compared. Records that
    // a writer without the lock appended to it since go to the end of the new
    // file (and, through `appended`, to the rows), so that a steady appender
    // cannot keep a whole write from ever finishing; any other change is not.
    static bool TakeAppendedRecords(InputFile& replaced, AtomicFileWriter& writer, ContentDigest& digest,
                                    FileIdentity& m_base, std::string& appended) {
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
            digest.Add(tail);
            appended += tail;
            m_base = now;
        }
        return false;
    }

    // Compares the file with the one last seen, by its bytes, and reads it
    // again when it is another. A file that is not there leaves the rows as
    // they are: they all go into the new file, unless a register was there.
    void CatchUp() {
        RegisterDocument& d = m_document;
        const std::string path = d.m_path;
        const Seen seen = d.m_seen;
        const bool lost = d.m_model.BytesLost();
        struct Found {
            FileIdentity disk;
            std::optional<Loaded> fresh;
        };
        Found found = d.OffThread("open", [path, seen, lost](const FileWorker::Cancelled&) {
            Found f;
            f.disk = IdentityOf(path);
            // A register read before and not there now may be a share's client
            // answering from its view of the moment before another desk's
            // replace: asked again for a second before it counts as gone.
            for (int i = 0; i < 20 && !f.disk.exists && seen.identity.exists; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                f.disk = IdentityOf(path);
            }
            if (!f.disk.exists) return f;
            FileIdentity read;
            const auto digest = DigestOfFile(path, read);
            if (lost || !seen.identity.exists || !digest || *digest != seen.digest || read.size != seen.identity.size)
                f.fresh = Read(path);
            return f;
        });
        if (!found.disk.exists || (found.fresh && !found.fresh->seen.identity.exists)) {
            // Not there (or gone since it was compared): the rows stay as they are,
            // and the change goes into them; it is written only where no register was.
            m_gone = d.m_seen.identity.exists || d.m_unreached;
            m_base = FileIdentity();
            return;
        }
        if (found.fresh) d.Replace(std::move(*found.fresh));
        d.m_unreached = false;
        // Rows whose bytes are gone are never written over the file.
        if (d.m_model.BytesLost()) throw RegisterError(CannotOpen(d.m_path));
        // The bytes are those seen; what must still be there at the rename is
        // the file as the path shows it now.
        m_base = found.fresh ? d.m_seen.identity : found.disk;
    }

    // The lock goes off this thread too; a share that does not answer
    // leaves it to the thread that holds it.
    void Release() {
        if (!m_lock) return;
        try {
            m_document.OffThread("write",
                                 [lock = std::move(m_lock)](const FileWorker::Cancelled&) mutable { lock.reset(); });
        } catch (...) {}
        m_lock.reset();
    }

    std::string WhyNotWritten() const {
        if (StateOfFolder(m_document.m_path) != FolderState::There) return kNotFound;
        return "The file or its folder cannot be written; nothing was written.";
    }

    RegisterError KeptChanging() const {
        return RegisterError(
            CannotCreate(m_document.m_path) +
            ".\nThe file kept changing while it was written (another program writes it); the change was not written.");
    }

    RegisterDocument& m_document;
    std::shared_ptr<WriterLock> m_lock;
    FileIdentity m_base;                   // what must still be on disk when the write replaces it
    bool m_gone = false;                   // a register was there and is not: nothing is written
    std::optional<std::string> m_failure;  // the lock could not be had: why
};

RegisterDocument::Loaded RegisterDocument::Read(const std::string& path, ReadProgress* progress) {
    SweepStaleTemporaries(path);  // what writers killed in the instant before their rename left
    Loaded loaded;
    // A file cut short while its lines were found is read again.
    for (int attempt = 1; attempt == 1 || (loaded.rows.BytesLost() && attempt <= kMaxAttempts); ++attempt) {
        auto bytes = RegisterText::LoadBytes(path, &loaded.seen.identity, progress);
        loaded.seen.digest = bytes ? DigestOf(bytes->View()) : 0;
        loaded.rows.Fill(std::move(bytes), 0, progress);
    }
    return loaded;
}

RegisterDocument::Loaded RegisterDocument::ReadToLoad(const std::string& path, ReadProgress* progress) {
    Loaded loaded = Read(path, progress);
    // No register, and no folder for one: a share that cannot be reached is
    // told, not shown as an empty register.
    if (!loaded.seen.identity.exists && StateOfFolder(path) == FolderState::Unreachable)
        throw RegisterError(CannotOpen(path) + ".\nThe shared folder that holds it cannot be reached.");
    return loaded;
}

RegisterDocument::Loaded RegisterDocument::ReadOpen(InputFile& file, const std::string& path) {
    Loaded loaded;
    const RegisterText text = RegisterText::Read(file, path, &loaded.seen.identity);
    loaded.seen.digest = text.Bytes() ? DigestOf(text.Bytes()->View()) : 0;
    loaded.rows.Fill(text);
    return loaded;
}

std::shared_ptr<RegisterDocument::EarlyRead> RegisterDocument::StartReading(const std::string& path,
                                                                            std::function<void()> first) {
    auto early = std::make_shared<EarlyRead>();
    early->path = path;
    early->progress = std::make_shared<ReadProgress>();
    early->result = std::async(std::launch::async, [path, progress = early->progress, first = std::move(first)] {
        if (first) first();
        GiveWayToTheWindow();
        return ReadToLoad(path, progress.get());
    });
    return early;
}

void RegisterDocument::StartLoading(const std::string& path) {
    if (m_early && m_early->path == path && m_early->result.valid()) return;  // already under way
    LetGo(std::exchange(m_early, StartReading(path)));
}

void RegisterDocument::TakeEarlyRead(std::shared_ptr<EarlyRead> early) {
    LetGo(std::exchange(m_early, std::move(early)));
}

void RegisterDocument::LetGo(std::shared_ptr<EarlyRead> early) {
    // A read no longer wanted ends on a thread of its own: nobody waits for it.
    if (early) std::thread([unwanted = std::move(early)] {}).detach();
}

bool RegisterDocument::EarlyReadDone() const {
    return !m_early || !m_early->result.valid() ||
           m_early->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

int RegisterDocument::ReadPercent() const { return m_early ? m_early->progress->Percent() : 0; }

void RegisterDocument::Load(const std::string& path) {
    m_path = path;
    m_seen = Seen();
    m_unreached = false;
    std::shared_ptr<EarlyRead> early = std::exchange(m_early, nullptr);
    if (early && (!early->result.valid() || early->path != path)) LetGo(std::exchange(early, nullptr));
    try {
        // Waits off this thread; a read that failed throws here, where a plain one would.
        m_loaded = OffThread("open", [early, path](const FileWorker::Cancelled&) {
            return early ? early->result.get() : ReadToLoad(path, nullptr);
        });
    } catch (const RegisterError&) {
        // Until the register is read, nothing is written where it may be.
        m_unreached = true;
        throw;
    }
}

void RegisterDocument::Fill() {
    m_model = std::move(m_loaded.rows);
    m_seen = m_loaded.seen;
    m_pending.clear();
    ++m_generation;
    ++m_changes;
    m_loaded = Loaded();
}

void RegisterDocument::Retarget(const std::string& path) {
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
    for (const Edit& edit : m_pending) Apply(edit);
    if (onRowsReplaced) onRowsReplaced();
}

bool RegisterDocument::ReloadIfChanged() {
    if (Busy() || m_path.empty()) return false;
    const std::string path = m_path;
    const Seen seen = m_seen;
    const bool lost = m_model.BytesLost();
    std::optional<Loaded> fresh;
    try {
        fresh = OffThread("open", [path, seen, lost](const FileWorker::Cancelled&) -> std::optional<Loaded> {
            RefreshCachedAttributes(path);
            const FileIdentity disk = IdentityOf(path);
            if (!disk.exists || (disk == seen.identity && !lost)) return std::nullopt;
            Loaded loaded = Read(path);
            if (!loaded.seen.identity.exists) return std::nullopt;  // gone since it was compared
            return loaded;
        });
    } catch (const RegisterError&) {
        return false;  // unreadable for now: the rows stay, and the next look tries again
    }
    if (!fresh) return false;
    m_unreached = false;
    Replace(std::move(*fresh));
    return true;
}

void RegisterDocument::LookForChanges(std::function<void()> done) {
    if (Busy() || m_path.empty()) return;
    {
        std::lock_guard<std::mutex> hold(m_look->mutex);
        if (m_look->running) return;
        m_look->running = true;
        m_look->changes = m_changes;
        m_look->found.reset();
        m_look->done = std::move(done);
    }
    std::thread([look = m_look, path = m_path, seen = m_seen, lost = m_model.BytesLost()] {
        std::optional<Loaded> found;
        try {
            RefreshCachedAttributes(path);
            const FileIdentity disk = IdentityOf(path);
            if (disk.exists && (disk != seen.identity || lost)) {
                Loaded loaded = Read(path);
                if (loaded.seen.identity.exists) found = std::move(loaded);
            }
        } catch (const std::exception&) {}
        std::lock_guard<std::mutex> hold(look->mutex);
        look->running = false;
        look->found = std::move(found);
        if (look->found && look->done) look->done();
    }).detach();
}

bool RegisterDocument::TakeChanges() {
    if (Busy()) return false;
    std::optional<Loaded> found;
    {
        std::lock_guard<std::mutex> hold(m_look->mutex);
        if (m_look->running || !m_look->found) return false;
        const bool current = m_look->changes == m_changes;
        found = std::exchange(m_look->found, std::nullopt);
        if (!current) return false;  // the rows or the file changed since the look began
    }
    m_unreached = false;
    Replace(std::move(*found));
    return true;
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
    ++m_changes;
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
    ++m_changes;
    transaction.Write();
    return removed;
}

}  // namespace corv
