#include "register_text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "register_error.h"

namespace corv {

namespace {

// Reads a large file in parts on all cores: filling fresh memory costs more
// than the copy itself, and that work divides. Each part is read in pieces,
// told to progress as they come.
bool ReadInParts(InputFile& file, char* destination, uint64_t size, ReadProgress* progress) {
    constexpr uint64_t kBytesPerPart = 32u << 20, kPiece = 4u << 20;
    const unsigned parts = static_cast<unsigned>(
        std::clamp<uint64_t>(size / kBytesPerPart, 1, std::max(1u, std::thread::hardware_concurrency())));
    if (parts == 1 && !progress) return file.ReadAll(destination, size);
    std::vector<char> read(parts, 0);
    auto readPart = [&](unsigned part) {
        const uint64_t first = size * part / parts, last = size * (part + 1) / parts;
        bool ok = true;
        for (uint64_t at = first; ok && at < last; at += kPiece) {
            const uint64_t n = std::min(kPiece, last - at);
            ok = file.ReadAt(destination + at, n, at);  // pread: no shared offset
            if (progress) progress->Add(n);
        }
        read[part] = ok;
    };
    std::vector<std::thread> helpers;
    for (unsigned part = 1; part < parts; ++part) helpers.emplace_back(readPart, part);
    readPart(0);
    for (std::thread& helper : helpers) helper.join();
    return std::all_of(read.begin(), read.end(), [](char ok) { return ok != 0; });
}

}  // namespace

// The bytes of the register at path; none when no file is there.
std::shared_ptr<FileBytes> RegisterText::ReadIfThere(const std::string& path, FileIdentity* identity,
                                                     ReadProgress* progress) {
    // Another desk replacing the file on a share makes it, for an instant, one
    // that cannot be opened or read whole: asked again for about a second.
    constexpr int kAttempts = kOpenAttempts;
    for (int attempt = 1;; ++attempt) {
        if (identity) *identity = FileIdentity();
        if (!FileExists(path)) return nullptr;
        InputFile file;
        try {
            if (!file.Open(path)) throw RegisterError("Cannot open file " + path);
            // Mapped, nothing is copied: the register is ready as soon as its
            // lines are found. Only where the folder lets another writer replace
            // a file held open: a share whose server refuses that would have
            // every other desk's store refused for as long as the mapping lasts.
            const FileIdentity seen = file.Identity();
            if (auto mapping = ReplacesOpenFiles(path) ? FileMapping::Map(file, seen.size) : nullptr) {
                if (identity) *identity = seen;
                if (progress) progress->Plan(2 * seen.size);  // the lines found, the rows made
                return std::make_shared<FileBytes>(std::move(mapping));
            }
            if (progress) progress->Plan(3 * seen.size);  // and first the bytes copied in
            return ReadBlock(file, path, identity, progress);
        } catch (const RegisterError&) {
            if (attempt == kAttempts) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenPauseMs));
    }
}

RegisterText RegisterText::Load(const std::string& path, FileIdentity* identity, ReadProgress* progress) {
    RegisterText text;
    if ((text.m_bytes = ReadIfThere(path, identity, progress))) text.SplitLines();
    return text;
}

std::shared_ptr<const FileBytes> RegisterText::LoadBytes(const std::string& path, FileIdentity* identity,
                                                         ReadProgress* progress) {
    return ReadIfThere(path, identity, progress);
}

RegisterText RegisterText::Read(InputFile& file, const std::string& path, FileIdentity* identity) {
    RegisterText text;
    text.m_bytes = ReadBlock(file, path, identity);
    text.SplitLines();
    return text;
}

std::shared_ptr<FileBytes> RegisterText::ReadBlock(InputFile& file, const std::string& path, FileIdentity* identity,
                                                   ReadProgress* progress) {
    // A writer that writes into the file while it is read (ours replace it
    // whole) would leave a torn copy: read again, a few times, until the file
    // held still from start to end.
    std::shared_ptr<FileBytes> block;
    FileIdentity before;
    for (int attempt = 1;; ++attempt) {
        before = file.Identity();
        block = std::make_shared<FileBytes>(before.size);
        const bool read = ReadInParts(file, block->Block(), before.size, progress);
        const bool still = file.Identity() == before;
        if (read && (still || attempt == 5)) break;
        if (!read && (still || attempt == 5)) throw RegisterError("Cannot open file " + path);
    }
    if (identity) *identity = before;
    return block;
}

RegisterText RegisterText::FromBytes(std::string_view bytes) {
    RegisterText text;
    auto block = std::make_shared<FileBytes>(bytes.size());
    std::memcpy(block->Block(), bytes.data(), bytes.size());
    text.m_bytes = std::move(block);
    text.SplitLines();
    return text;
}

void RegisterText::SplitLines() {
    const std::string_view all = m_bytes->View();
    m_encoding = DetectEncoding(all);
    m_lines.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        const size_t next = end == std::string_view::npos ? all.size() : end + 1;
        if (end == std::string_view::npos) end = all.size();
        size_t length = end - pos;
        if (length && all[pos + length - 1] == '\r') --length;
        if (length > std::numeric_limits<uint32_t>::max()) throw RegisterError("A line of the register is too long");
        m_lines.push_back({pos, static_cast<uint32_t>(length)});
        pos = next;
    }
}

}  // namespace corv
