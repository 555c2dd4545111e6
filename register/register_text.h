#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_map.h"
#include "platform/large_block.h"
#include "read_progress.h"
#include "text_encoding.h"

namespace corv {

// The register file's bytes, whole in one block that the lines and the model's
// rows point into, so a million records cost one allocation: the file mapped
// as it lies in the system's file cache, or read into memory of our own.
class FileBytes {
public:
    explicit FileBytes(size_t size) : m_block(AllocateLargeBlock(size)), m_data(m_block.get()), m_size(size) {}
    explicit FileBytes(std::unique_ptr<FileMapping> mapping)
        : m_mapping(std::move(mapping)), m_data(m_mapping->Data()), m_size(m_mapping->Size()) {}
    // The block to read into; null for a mapped file.
    char* Block() { return m_block.get(); }
    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    std::string_view View() const { return {m_data, m_size}; }
    // Whether the bytes are no longer the file's: another program cut the
    // mapped file short. They read as zeros then, and the file must be read again.
    bool Lost() const { return m_mapping && m_mapping->Lost(); }

private:
    LargeBlock m_block;
    std::unique_ptr<FileMapping> m_mapping;
    const char* m_data;
    size_t m_size;
};

// The register text: the file's lines in order, as they stand in the file.
// A final line end does not count as an extra empty line.
class RegisterText {
public:
    RegisterText() = default;

    // The lines of the file at path; an empty text when no file is there.
    // Throws RegisterError("Cannot open file <path>") when one is there but
    // cannot be read. identity, when given, receives the identity of the file
    // whose bytes were read (one that does not exist when none was there);
    // progress, when given, is told how far it came.
    static RegisterText Load(const std::string& path, FileIdentity* identity = nullptr,
                             ReadProgress* progress = nullptr);
    // The same from a file already open; path names it in the error.
    static RegisterText Read(InputFile& file, const std::string& path, FileIdentity* identity);
    // As Load, for a reader that finds the lines and the encoding itself; null
    // when no file is there. progress, when given, is told how far it came.
    static std::shared_ptr<const FileBytes> LoadBytes(const std::string& path, FileIdentity* identity,
                                                      ReadProgress* progress = nullptr);
    static RegisterText FromBytes(std::string_view bytes);

    size_t LineCount() const { return m_lines.size(); }
    bool Empty() const { return m_lines.empty(); }
    std::string_view Line(size_t index) const {
        const Span& s = m_lines[index];
        return {m_bytes->Data() + s.offset, s.length};
    }
    uint64_t LineOffset(size_t index) const { return m_lines[index].offset; }
    // The encoding of the whole text, decided when it was read.
    Encoding TextEncoding() const { return m_encoding; }
    const std::shared_ptr<const FileBytes>& Bytes() const { return m_bytes; }

private:
    static std::shared_ptr<FileBytes> ReadIfThere(const std::string& path, FileIdentity* identity,
                                                  ReadProgress* progress = nullptr);
    static std::shared_ptr<FileBytes> ReadBlock(InputFile& file, const std::string& path, FileIdentity* identity,
                                                ReadProgress* progress = nullptr);

    struct Span {
        uint64_t offset;
        uint32_t length;
    };
    void SplitLines();

    std::shared_ptr<const FileBytes> m_bytes;
    std::vector<Span> m_lines;
    Encoding m_encoding = Encoding::Utf8;
};

}  // namespace corv
