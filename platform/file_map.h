#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corv {

class InputFile;

// A regular file's bytes seen through a read-only mapping of the system's file
// cache: nothing is copied, so a register of 100 MB is there as soon as its
// pages are looked at, where reading it into fresh memory costs a tenth of a
// second and more.
//
// A mapping is no snapshot. Bytes that another program writes into the file
// in place show through, which the owner tells by the file's identity, as it
// tells any change. A part of the file that another program cuts off (or a
// disk that fails) would stop the process at the next look; the mapping
// guards against that: such a fault puts zeros in place of all its bytes and
// Lost() turns true, so the owner reads the file again and never takes the
// zeros for the register.
class FileMapping {
public:
    // Null when the file cannot be mapped (no mapping for its filesystem, a
    // file served over the network, whose pages a server that stops answering
    // would hold, too many mappings at once, an empty file): the caller reads
    // it instead.
    static std::unique_ptr<FileMapping> Map(const InputFile& file, uint64_t size);
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    ~FileMapping();

    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Lost() const;

private:
    FileMapping(const char* data, size_t size, int slot) : m_data(data), m_size(size), m_slot(slot) {}
    const char* m_data;
    size_t m_size;
    int m_slot;  // where the fault guard keeps this mapping
};

}  // namespace corv
