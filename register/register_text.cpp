#include "register_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/file_io.h"
#include "register_error.h"

namespace corv {

RegisterText RegisterText::Load(const std::string& path, FileIdentity* identity) {
    RegisterText text;
    if (identity) *identity = FileIdentity();
    if (!FileExists(path)) return text;
    InputFile file;
    if (!file.Open(path)) throw RegisterError("Cannot open file " + path);
    return Read(file, path, identity);
}

RegisterText RegisterText::Read(InputFile& file, const std::string& path, FileIdentity* identity) {
    RegisterText text;
    // A writer that writes into the file while it is read (ours replace it
    // whole) would leave a torn copy: read again, a few times, until the file
    // held still from start to end.
    std::shared_ptr<FileBytes> block;
    FileIdentity before;
    for (int attempt = 1;; ++attempt) {
        before = file.Identity();
        block = std::make_shared<FileBytes>(before.size);
        const bool read = file.ReadAll(block->Data(), before.size);
        const bool still = file.Identity() == before;
        if (read && (still || attempt == 5)) break;
        if (!read && (still || attempt == 5)) throw RegisterError("Cannot open file " + path);
    }
    if (identity) *identity = before;
    text.m_bytes = std::move(block);
    text.SplitLines();
    return text;
}

RegisterText RegisterText::FromBytes(std::string_view bytes) {
    RegisterText text;
    auto block = std::make_shared<FileBytes>(bytes.size());
    std::memcpy(block->Data(), bytes.data(), bytes.size());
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
        if (length > std::numeric_limits<uint32_t>::max())
            throw RegisterError("A line of the register is too long");
        m_lines.push_back({pos, static_cast<uint32_t>(length)});
        pos = next;
    }
}

}  // namespace corv
