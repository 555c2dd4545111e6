// Reading the register: the early reading at start-up, loading a register
// into the list, and what a reading tells its owner through the mailbox.
#include <algorithm>
#include <exception>
#include <utility>

#include "change_job.h"
#include "content_digest.h"
#include "document_parts.h"
#include "register_error.h"
#include "register_presence.h"

namespace corv {

namespace {
// The start of the register read first, so that the first screenful shows
// while the rest is read: some hundred rows.
constexpr uint64_t kFirstRowsBytes = 64 << 10;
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

void RegisterDocument::EarlyRead::Post(std::function<void()> first, std::function<void()> starts) {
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
    RowsChanging();
    m_model = std::move(*rows);
    m_showingFirstRows = true;
    return true;
}

void RegisterDocument::DropFirstRows() {
    m_loading = false;
    if (std::exchange(m_showingFirstRows, false)) {
        RowsChanging();
        m_model.Clear();
    }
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
    RowsChanging();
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
    RowsChanging();
    m_model = std::move(fresh.rows);
    m_seen = fresh.seen;
    ++m_generation;
    ++m_changes;
    for (const Edit& edit : m_pending) Apply(m_model, edit);
    if (onRowsReplaced) onRowsReplaced();
}

}  // namespace corv
