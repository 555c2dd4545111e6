#include <algorithm>
#include <cstring>

#include "file_io.h"

// What the atomic writer does the same on every system: it collects the bytes
// in its buffer, which each system's Flush writes out.
namespace corv {

AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path)) {}

AtomicFileWriter::AtomicFileWriter(std::string path, const WriterLock&) : m_path(std::move(path)), m_lockGiven(true) {}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Write(std::string_view bytes) {
    if (m_fd < 0 || m_failed) return false;
    while (!bytes.empty()) {
        if (m_used == m_buffer.size() && !Flush()) return false;
        const size_t n = std::min(bytes.size(), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, bytes.data(), n);
        m_used += n;
        bytes.remove_prefix(n);
    }
    return true;
}

}  // namespace corv
