// What the file layer does the same on every system: the temporaries'
// making, the trial of whether a folder lets an open file be replaced, and the
// atomic writer's opening, buffer, retried replace and abort. The system calls
// underneath are in file_io_<system>.cpp; the writers' lock and the names of
// the temporaries in writer_lock.cpp and lock_files.cpp.
#include "file_io.h"
#include "file_timings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "file_io_system.h"
#include "path_text.h"

namespace corv {

namespace {

constexpr size_t kWriteBuffer = 1 << 20;

}  // namespace

std::string CreateTemporary(const std::string& folder, const std::string& name,
                            const std::function<sys::Create(const std::string& candidate)>& create) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTemporaryPath(folder, name);
        switch (create(candidate)) {
        case sys::Create::Made: return candidate;
        case sys::Create::Exists: continue;
        case sys::Create::Failed: return {};
        }
    }
    return {};
}

bool AskAgainWhileServerLost(const std::function<bool()>& call) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerLostMs);
    for (;;) {
        if (call()) return true;
        if (!sys::LostServer() || std::chrono::steady_clock::now() >= until) return false;
        sys::PauseMs(50);
    }
}

void RemoveUntilGone(const std::string& path) {
    for (int attempt = 0; attempt < kGoneTries; ++attempt) {
        if (sys::RemoveFile(path) || !sys::Exists(path)) return;
        sys::PauseMs(kGonePauseMs);
    }
}

bool ReplacesOpenFiles(const std::string& path) {
    std::string folder, name;
    sys::SplitPath(ResolveWriteTarget(path), folder, name);
    static std::mutex guard;
    // Never destroyed: a trial on a share that does not answer may outlive exit().
    static auto& known = *new std::map<std::string, bool>;
    {
        std::lock_guard<std::mutex> hold(guard);
        if (const auto it = known.find(folder); it != known.end()) return it->second;
    }
    // The trial: a file held open, and another renamed over it. A FUSE client
    // would pass it by splitting the rename in two (see the header): not tried.
    const std::string held = NewTemporaryPath(folder, name), over = NewTemporaryPath(folder, name);
    bool replaces = false;
    if (sys::MountKindOf(folder.empty() ? "." : folder) != MountKind::FuseClient &&
        sys::CreateExclusive(held, "1") == sys::Create::Made) {
        InputFile open;
        if (open.Open(held) && sys::CreateExclusive(over, "2") == sys::Create::Made) {
            replaces = sys::RenameOver(over, held);
            if (!replaces) RemoveUntilGone(over);
        }
        open.Close();
        RemoveUntilGone(held);
    }
    std::lock_guard<std::mutex> hold(guard);
    known[folder] = replaces;
    return replaces;
}

bool OnAShare(const std::string& path) {
    return !path.empty() && sys::MountKindOf(path) != MountKind::Local;
}

std::string DisplayPath(const std::string& path) {
    if (path.empty()) return path;
    const std::u8string normal =
        std::filesystem::path(std::u8string(path.begin(), path.end())).lexically_normal().u8string();
    return std::string(normal.begin(), normal.end());
}

AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path)) {}

AtomicFileWriter::AtomicFileWriter(std::string path, const WriterLock&) : m_path(std::move(path)), m_lockGiven(true) {}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Open() {
    m_path = ResolveWriteTarget(m_path);
    std::string folder, name;
    sys::SplitPath(m_path, folder, name);
    // A lock that cannot be had is no reason to fail a write whose folder is
    // writable; it only loses the protection against other writers of ours.
    if (!m_lockGiven) m_ownLock = std::make_unique<WriterLock>(m_path, kOwnLockTimeoutMs);
    if (!During(WriteStep::Temporary, [&] { return OpenTemporary(folder, name); })) return false;
    m_buffer.resize(kWriteBuffer);
    return true;
}

bool AtomicFileWriter::ReplaceWithRetries(const std::function<bool()>& beforeReplace,
                                          const std::function<sys::Replace()>& replaceOnce) {
    // The comparison is made again before each try: the holder may have written.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (beforeReplace && !beforeReplace()) {
            m_raced = true;
            Abort();
            return false;
        }
        const sys::Replace result = replaceOnce();
        if (result == sys::Replace::Done) return true;
        if (result == sys::Replace::Failed ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kReplaceRetryMs)) {
            m_heldOpen = result == sys::Replace::Busy;
            Abort();
            return false;
        }
        sys::PauseMs(kReplacePauseMs);
    }
}

void AtomicFileWriter::Abort() {
    if (m_fd >= 0) sys::CloseDescriptor(std::exchange(m_fd, -1));
    if (!m_tempPath.empty()) {
        // A temporary given up (a store raced, refused or failed) is never left behind.
        if (!m_keepTemporary) RemoveUntilGone(m_tempPath);
        m_tempPath.clear();
    }
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
    if (m_fd >= 0) sys::CloseDescriptor(std::exchange(m_fd, -1));
}

// The bytes are collected in the buffer, which each system's Flush writes out.
bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_fd < 0 || m_failed) return false;
    while (!bytes.empty()) {
        if (m_used == m_buffer.size() && !During(WriteStep::Piece, [this] { return Flush(); })) return false;
        const size_t n = std::min(bytes.size(), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, bytes.data(), n);
        m_used += n;
        bytes.remove_prefix(n);
    }
    return true;
}

}  // namespace corv
