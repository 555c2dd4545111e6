// A store or a delete on the worker: the writers' lock from the comparison
// with the file to the end of the write, so that no writer of ours comes in
// between; the change made on the job's own copy of the rows.
#include "change_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>

#include "content_digest.h"
#include "register_error.h"

namespace corv {

namespace {

// Writes that found the file replaced just before their rename, then give up.
constexpr int kMaxAttempts = kMaxWriteAttempts;
// Appends taken into one write just before its rename, then it counts as raced.


constexpr const char* kNotFound =
    "The register file or the shared folder that holds it cannot be found; nothing was written.";
constexpr const char* kHeldOpen = "another program holds the file open and the system would not replace it";

std::string Capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The digest of the file's bytes, read in pieces that are not kept.
std::optional<uint64_t> DigestOfFile(const std::string& path, FileIdentity& identity, ReadProgress& meter) {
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
        meter.Add(n);
        at += n;
    }
    if (file.Identity() != identity) return std::nullopt;  // written into meanwhile
    return digest.Value();
}

// The digest of the file's first size bytes, read beside the write of a store
// whose file looks as last seen: a share then moves the old bytes in while the
// new go out, instead of one pass after the other. None when the file is
// shorter, cannot be read, or the store was given up.
std::optional<uint64_t> DigestOfStart(const std::string& path, uint64_t size, FileJob& job,
                                      const std::atomic<bool>& stop) {
    InputFile file;
    if (!file.Open(path) || file.Size() < size) return std::nullopt;
    ContentDigest digest;
    std::string piece(1 << 20, '\0');
    for (uint64_t at = 0; at < size;) {
        if (job.GivenUp() || stop) return std::nullopt;
        const uint64_t n = std::min<uint64_t>(piece.size(), size - at);
        if (!file.ReadAt(piece.data(), n, at)) return std::nullopt;
        digest.Add(std::string_view(piece.data(), n));
        job.meter.Add(n);
        at += n;
    }
    return digest.Value();
}

// A comparison under way beside the write; joined before the job ends.
class Comparison {
public:
    Comparison(std::string path, uint64_t size, FileJob& job)
        : m_thread([this, path = std::move(path), size, &job] { m_digest = DigestOfStart(path, size, job, m_stop); }) {}
    Comparison(const Comparison&) = delete;
    Comparison& operator=(const Comparison&) = delete;
    // A write that ends otherwise needs it no more.
    ~Comparison() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Waits for the digest: none when the bytes could not be read.
    std::optional<uint64_t> Digest() {
        if (m_thread.joinable()) m_thread.join();
        return m_digest;
    }

private:
    std::optional<uint64_t> m_digest;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;  // last: it starts once the rest is there
};

class ChangeJob {
public:
    ChangeJob(ChangeInput& in, FileJob& job) : m_in(in), m_job(job) {}

    ChangeResult Run() {
        try {
            TakeLock();
            if (!m_job.GivenUp() && MakeChange()) Write();
        } catch (const RegisterError& error) {
            m_out.outcome.error = error.what();
        }
        m_comparison.reset();
        m_lock.reset();  // at once: the next desk may go on
        m_out.rows = std::move(m_in.rows);
        m_out.seen = m_in.seen;
        m_out.pending = std::move(m_in.pending);
        m_out.unreached = m_in.unreached;
        return std::move(m_out);
    }

private:
    // Another writer's lock is waited for as long as its holder shows it
    // works (however long its write takes), until the owner gives the job up
    // or the operator stops waiting.
    void TakeLock() {
        LockWait wait;
        wait.staleAfter = m_in.lockStaleAfter;
        wait.clock = m_in.clock;
        wait.keepWaiting = [this](const LockHolder& holder, bool) {
            Step(WriteStep::Look, true);  // the share answers: no stall
            m_job.WaitFor(holder.user + " on " + holder.host);
            return !m_job.GivenUp() && !m_job.WaitingStopped();
        };
        wait.onMark = [this](WriteStep step, bool ended) { Step(step, ended); };
        auto lock = std::make_unique<WriterLock>(m_in.path, wait);
        if (lock->Held()) Step(WriteStep::Lock, true);
        const std::string holder = m_job.WaitingFor();
        m_job.WaitFor({});
        // Without the lock nothing is written (another desk may be writing);
        // the change still goes into the rows, and Write tells why it was not written.
        if (lock->Unavailable()) {
            m_failure = CannotCreate(m_in.path) + ".\n" + WhyNotWritten();
            return;
        }
        if (!lock->Held()) {
            m_out.outcome.stoppedWaiting = m_job.WaitingStopped();
            m_failure = m_out.outcome.stoppedWaiting ? StoppedWaiting(holder) : NotAnswering(m_in.path);
            return;
        }
        m_lock = std::move(lock);
        CatchUp();
    }

    // Each step of the write moves the meter as it starts and as it ends; the
    // lock's mark, renewed from the lock's own thread, moves its own.
    void Step(WriteStep step, bool ended) {
        if (step != WriteStep::Mark)
            m_job.meter.Add(1);
        else if (ended)
            m_job.lockMark.Add(1);
        if (m_in.duringStep) m_in.duringStep(step, ended);
    }

    std::string StoppedWaiting(const std::string& holder) const {
        return CannotCreate(m_in.path) + ".\nYou stopped waiting for " + holder +
               " to finish storing; the change stays in the list and is stored at the next Save.";
    }

    // The change, on the rows as the file holds them now; false when there is
    // nothing to write (a question to ask, records gone already).
    bool MakeChange() {
        const AppliedEdit applied =
            ApplyEdit(m_in.rows, m_in.edit, m_in.confirmed, m_in.selection, m_in.generation, m_out.freshRead);
        m_out.outcome.needsOverwriteQuestion = applied.needsOverwriteQuestion;
        m_out.outcome.removed = applied.removed;
        if (applied.changed) m_in.pending.push_back(m_in.edit);
        return applied.changed;
    }

    // Writes every row. A file that changed after it was compared is read
    // again, the changes are made again on its rows, and the write starts over.
    // Once a rename has put the changes into the file they count as written,
    // whatever follows: records another program appended to the replaced file
    // in that instant go after the rows written, into the file by a further
    // write, and what cannot be carried so is told beside the changes written.
    void Write() {
        if (m_failure) throw RegisterError(*m_failure);
        if (m_gone) throw RegisterError(CannotCreate(m_in.path) + ".\n" + kNotFound);
        std::optional<std::chrono::steady_clock::time_point> interruptedSince;
        for (int attempt = 1;; ++attempt) {
            Outcome outcome = WriteOnce();
            if (outcome.lockLost && !m_landed) {
                // Another writer took the lock for stale while this one was held
                // up (a stopped process, a share that did not answer): the lock
                // is waited for again, and the change made on the file it left.
                m_lock.reset();
                TakeLock();
                if (m_failure) throw RegisterError(*m_failure);
                if (m_gone) throw RegisterError(CannotCreate(m_in.path) + ".\n" + kNotFound);
                --attempt;
                continue;
            }
            const bool lastAttempt = attempt == kMaxAttempts;
            if (!outcome.appended.empty()) m_in.rows.AppendLines(outcome.appended);
            if (outcome.written) {
                m_in.seen = outcome.seen;
                Landed();
                if (!outcome.writtenInto) return;
                if (!outcome.late)
                    return NotCarriedOver("another program changed that file otherwise than by adding records");
                if (lastAttempt) return NotCarriedOver("the file kept changing (another program writes it)");
                // They go after the rows written, as records appended before the
                // rename do, into the file once more.
                m_in.rows.AppendLines(*outcome.late);
                m_base = m_in.seen.identity;  // what the path holds now: the next write replaces it
                continue;
            }
            if (m_job.GivenUp()) throw RegisterError(NotAnswering(m_in.path));
            if (outcome.interrupted) {
                // Nothing was replaced: written again (the lock is still held)
                // for as long as a client takes to connect anew.
                const auto now = std::chrono::steady_clock::now();
                if (!interruptedSince) interruptedSince = now;
                if (now - *interruptedSince < std::chrono::milliseconds(kServerLostMs)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kServerLostPauseMs));
                    --attempt;
                    continue;
                }
            }
            if (m_landed) {
                if (outcome.lockLost) return NotCarriedOver("another writer took the writers' lock meanwhile");
                if (outcome.heldOpen) return NotCarriedOver(kHeldOpen);
                if (outcome.raced) return NotCarriedOver("another program changed the file meanwhile");
                return NotCarriedOver(WhyUnwritable());
            }
            if (outcome.heldOpen)
                throw RegisterError(CannotCreate(m_in.path) + ".\n" + Capitalized(kHeldOpen) + "; nothing was written.");
            if (!outcome.raced) throw RegisterError(CannotCreate(m_in.path) + ".\n" + WhyNotWritten());
            if (lastAttempt) throw KeptChanging();
            CatchUp();
        }
    }

    // A rename put the rows into the file: every change they carry is
    // written, and none is made again on a later reading.
    void Landed() {
        m_out.outcome.written = true;
        m_landed = true;
        m_in.pending.clear();
        m_landedRows = m_in.rows.Size();
    }

    // The changes are written, but records written into the replaced file
    // during the rename could not be carried over: the rows become the file's
    // again (read anew when it is no longer the one written), and the operator
    // is told why.
    void NotCarriedOver(const std::string& why) {
        m_out.outcome.warning = "The change was written to " + DisplayPath(m_in.path) +
                                ", but records another program added to the file while it was being replaced "
                                "could not be written again and are missing from it: " +
                                why + ".";
        if (m_in.rows.Size() > m_landedRows) {
            std::vector<size_t> carried(m_in.rows.Size() - m_landedRows);
            std::iota(carried.begin(), carried.end(), m_landedRows);
            m_in.rows.Erase(std::move(carried));
        }
        RefreshCachedAttributes(m_in.path);
        const FileIdentity disk = IdentityOf(m_in.path);
        if (!disk.exists || disk == m_in.seen.identity) return;
        try {
            RegisterDocument::Loaded fresh = RegisterDocument::Read(m_in.path, &m_job.meter);
            if (!fresh.seen.identity.exists) return;
            m_in.rows = std::move(fresh.rows);
            m_in.seen = fresh.seen;
            m_out.freshRead = true;
        } catch (const std::exception&) {
            // Unreadable for now: the rows are those written, and the next
            // look for changes reads the file (it is not the one seen).
        }
    }

    struct Outcome {
        bool written = false, raced = false, heldOpen = false, lockLost = false, interrupted = false;
        RegisterDocument::Seen seen;
        std::string appended;  // records another writer appended meanwhile
        // The replaced file was written into during the rename; what was added
        // to it then, when that was whole records at its end.
        bool writtenInto = false;
        std::optional<std::string> late;
    };

    // One write of every row. It renames only when it commits before its
    // owner gives it up.
    Outcome WriteOnce() {
        Outcome out;
        const std::string& path = m_in.path;
        const auto& during = m_in.duringReplace;
        AtomicFileWriter writer(path, *m_lock);
        writer.OnStep([this](WriteStep step, bool ended) { Step(step, ended); });
        ContentDigest digest;
        // The file being replaced, opened to take in what an appender without
        // the lock added, and held open across the rename where the folder lets
        // an open file be replaced (such a writer may still write into it in
        // that instant). Elsewhere it is let go before the rename, once: a
        // client that lets go of a file in the background would refuse every
        // later try of the rename.
        InputFile replaced;
        bool holding = false, started = false, looked = false;
        const bool keepOpen = ReplacesOpenFiles(path);
        out.written = writer.Open() && m_in.rows.Write([&](std::string_view piece) {
            if (!std::exchange(started, true) && during) during(RegisterDocument::ReplaceStep::WhileWriting);
            if (m_job.GivenUp()) return false;
            digest.Add(piece);
            m_job.meter.Add(piece.size());
            return writer.Write(piece);
        }) && writer.Commit([&] {
            if (m_in.rows.BytesLost()) return false;  // the rows may hold zeros
            if (!ComparedAlike()) return false;
            // After the comparison beside the write has let go of the file:
            // Windows refuses to replace a file that is open.
            if (during) during(RegisterDocument::ReplaceStep::BeforeCheck);
            const bool open = holding || (m_base.exists && !std::exchange(looked, true) && replaced.Open(path));
            const bool same =
                open ? TakeAppendedRecords(replaced, writer, digest, out.appended) : IdentityOf(path) == m_base;
            holding = open && keepOpen;
            if (open && !keepOpen) replaced.Close();
            if (!same) return false;
            if (!m_lock->StillHeld()) {
                out.lockLost = true;
                return false;
            }
            // The last word: the owner may have given the store up meanwhile
            // (this comparison is where a share that stops answering hangs).
            if (!m_job.Commit()) return false;
            if (during) during(RegisterDocument::ReplaceStep::BeforeRename);
            return true;
        });
        out.raced = writer.Raced() && !m_job.GivenUp() && !out.lockLost;
        out.heldOpen = writer.HeldOpen();
        out.interrupted = writer.Interrupted();
        if (!out.written) return out;
        // The file as the path shows it now: a share's client may number and
        // time it otherwise than the temporary it was written as.
        FileIdentity now = IdentityOf(path);
        if (!now.exists || now.size != writer.Written().size) now = writer.Written();
        out.seen = RegisterDocument::Seen{now, digest.Value()};
        if (holding && replaced.Identity() != m_base) {
            out.writtenInto = true;
            out.late = AppendedSince(replaced, m_base, replaced.Identity());
        }
        return out;
    }

    // Whether the file being replaced is still the one compared. Records that
    // a writer without the lock appended to it since go to the end of the new
    // file (and, through `appended`, to the rows), so that a steady appender
    // cannot keep a whole write from ever finishing; any other change is not.
    bool TakeAppendedRecords(InputFile& replaced, AtomicFileWriter& writer, ContentDigest& digest,
                             std::string& appended) {
        for (int round = 0; round < kMaxAppendRounds; ++round) {
            const FileIdentity now = replaced.Identity();
            if (now == m_base) return true;
            const std::optional<std::string> tail = AppendedSince(replaced, m_base, now);
            if (!tail || !writer.AppendBeforeReplace(*tail)) return false;
            digest.Add(*tail);
            appended += *tail;
            m_base = now;
        }
        return false;
    }

    // What was appended to file since it was base (now): whole lines after a
    // line end, what an append of records looks like. None when it changed
    // otherwise or cannot be read.
    static std::optional<std::string> AppendedSince(InputFile& file, const FileIdentity& base,
                                                    const FileIdentity& now) {
        if (now.device != base.device || now.inode != base.inode || now.size <= base.size) return std::nullopt;
        std::string tail(now.size - base.size + 1, '\n');
        const uint64_t from = base.size ? base.size - 1 : 0;
        if (!file.ReadAt(tail.data() + (base.size ? 0 : 1), tail.size() - (base.size ? 0 : 1), from))
            return std::nullopt;
        if (tail.front() != '\n' || tail.back() != '\n') return std::nullopt;
        tail.erase(0, 1);
        return tail;
    }

    // Whether the comparison made beside the write found the bytes last seen;
    // when it did not, the next CatchUp compares before it writes.
    bool ComparedAlike() {
        if (!m_comparison) return true;
        const std::optional<uint64_t> digest = m_comparison->Digest();
        m_comparison.reset();
        if (digest && *digest == m_in.seen.digest) return true;
        m_compareFirst = true;
        return false;
    }

    // Compares the file with the one last seen, by its bytes, and reads it
    // again when it is another. A file that is not there leaves the rows as
    // they are: they all go into the new file, unless a register was there.
    // One whose size, time and number are those last seen is taken for the
    // same while its bytes are compared beside the write (see ComparedAlike).
    void CatchUp() {
        const std::string& path = m_in.path;
        RefreshCachedAttributes(path);
        FileIdentity disk = IdentityOf(path);
        if (!m_compareFirst && disk.exists && disk == m_in.seen.identity && !m_in.rows.BytesLost()) {
            m_comparison = std::make_unique<Comparison>(path, disk.size, m_job);
            m_in.unreached = false;
            m_base = disk;
            return;
        }
        // A register read before and not there now may be a share's client
        // answering from its view of the moment before another desk's
        // replace: asked again for a second before it counts as gone.
        for (int i = 0; i < kAbsentLooks && !disk.exists && m_in.seen.identity.exists && !m_job.GivenUp(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kAbsentPauseMs));
            disk = IdentityOf(path);
        }
        std::optional<RegisterDocument::Loaded> fresh;
        if (disk.exists) {
            FileIdentity read;
            const auto digest = DigestOfFile(path, read, m_job.meter);
            if (m_in.rows.BytesLost() || !m_in.seen.identity.exists || !digest || *digest != m_in.seen.digest ||
                read.size != m_in.seen.identity.size)
                fresh = RegisterDocument::Read(path, &m_job.meter);
        }
        if (!disk.exists || (fresh && !fresh->seen.identity.exists)) {
            // Not there (or gone since it was compared): the rows stay as they are,
            // and the change goes into them; it is written only where no register was.
            m_gone = m_in.seen.identity.exists || m_in.unreached;
            m_base = FileIdentity();
            return;
        }
        if (fresh) Replace(std::move(*fresh));
        m_in.unreached = false;
        // Rows whose bytes are gone are never written over the file.
        if (m_in.rows.BytesLost()) throw RegisterError(CannotOpen(path));
        // The bytes are those seen; what must still be there at the rename is
        // the file as the path shows it now.
        m_base = fresh ? m_in.seen.identity : disk;
    }

    // The rows become fresh's, with the changes the file does not hold made again.
    void Replace(RegisterDocument::Loaded fresh) {
        m_in.rows = std::move(fresh.rows);
        m_in.seen = fresh.seen;
        for (const RegisterDocument::Edit& edit : m_in.pending) RegisterDocument::Apply(m_in.rows, edit);
        m_out.freshRead = true;
    }

    std::string WhyNotWritten() const { return Capitalized(WhyUnwritable()) + "; nothing was written."; }
    std::string WhyUnwritable() const {
        if (StateOfFolder(m_in.path) != FolderState::There)
            return "the register file or the shared folder that holds it cannot be found";
        return "the file or its folder cannot be written";
    }

    RegisterError KeptChanging() const {
        return RegisterError(
            CannotCreate(m_in.path) +
            ".\nThe file kept changing while it was written (another program writes it); the change was not written.");
    }

    ChangeInput& m_in;
    FileJob& m_job;
    ChangeResult m_out;
    std::unique_ptr<WriterLock> m_lock;
    std::unique_ptr<Comparison> m_comparison;  // of the bytes, beside the write
    bool m_compareFirst = false;               // the last comparison beside the write failed
    FileIdentity m_base;                       // what must still be on disk when the write replaces it
    bool m_gone = false;                       // a register was there and is not: nothing is written
    std::optional<std::string> m_failure;      // the lock could not be had: why
    bool m_landed = false;                     // a rename put the changes into the file
    size_t m_landedRows = 0;                   // how many rows it put there (more may be carried after them)
};

}  // namespace

std::string CannotCreate(const std::string& path) { return "Cannot create file " + DisplayPath(path); }
std::string CannotOpen(const std::string& path) { return "Cannot open file " + DisplayPath(path); }
std::string NotAnswering(const std::string& path) {
    return CannotCreate(path) + ".\nThe disk or the shared folder that holds it does not answer; nothing was written.";
}

ChangeResult RunChange(ChangeInput input, FileJob& job) { return ChangeJob(input, job).Run(); }

AppliedEdit ApplyEdit(RegisterModel& rows, const RegisterDocument::Edit& edit, bool confirmed,
                      const std::optional<RegisterDocument::Selection>& selection, uint64_t rowsGeneration,
                      bool rowsReadAnew) {
    AppliedEdit applied;
    if (edit.store) {
        if (!confirmed && rows.Find(edit.item.RegID, true)) {
            applied.needsOverwriteQuestion = true;
            return applied;
        }
        RegisterDocument::Apply(rows, edit);  // throws, changing nothing, for a record that cannot be a line
        applied.changed = true;
        return applied;
    }
    const bool sameRows = selection && !rowsReadAnew && selection->generation == rowsGeneration &&
                          selection->rows.size() == selection->lines.size() && !selection->rows.empty() &&
                          selection->rows.back() < rows.Size();
    if (sameRows) {
        rows.Erase(selection->rows);
        applied.removed = selection->rows.size();
    } else {
        applied.removed = rows.EraseLines(edit.lines);
    }
    applied.changed = applied.removed > 0;
    return applied;
}

}  // namespace corv
