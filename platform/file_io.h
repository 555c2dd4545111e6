#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

// True when a file (not a folder) exists at path.
bool FileExists(const std::string& path);

// Makes one folder; an existing folder or any other failure is ignored.
void CreateFolderIgnoringErrors(const std::string& path);

// A file opened for reading whole; closed by the destructor.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // False for anything but a regular file, which is opened without blocking.
    bool Open(const std::string& path);
    uint64_t Size() const;
    // Reads exactly size bytes from the start; false on a short read or error.
    bool ReadAll(char* destination, uint64_t size);

private:
    int m_fd = -1;
};

// Replaces a file so that a crash at any instant leaves the old file or the new
// one whole: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target, keeping the target's mode. The
// temporary file has no name until the commit links it for the rename, so a
// crash while it is written leaves no file behind. Writers of ours take an
// exclusive lock on ".<name>.lock" beside the target while they write and
// remove, under it, the temporaries a crash in the instant between link and
// rename left. Destroying a writer that was not committed removes its
// temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    bool Open();
    bool Write(std::string_view bytes);
    bool Commit();

private:
    bool Flush();
    bool LinkTemporary();
    void LockAndSweep(const std::string& folder, const std::string& name);
    void Abort();

    std::string m_path;
    std::string m_tempPattern;  // ".<name>.XXXXXX" beside the target
    std::string m_tempPath;     // empty while the file being written has no name
    int m_fd = -1;
    int m_lockFd = -1;  // ".<name>.lock" beside the target, held while writing
    bool m_failed = false;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

}  // namespace corv
