#pragma once

#include <string>

namespace corv {

// Tells when an entry of one folder changes: created, renamed into place,
// written, removed. A folder, not a file, is watched: writers replace files by
// rename, and a watch on the file would stay with the replaced one.
class FolderWatch {
public:
    // Watches the folder that holds path. Fd() is -1 when the system cannot.
    explicit FolderWatch(const std::string& path);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch();

    // Becomes readable when something happened; for the event loop to watch.
    int Fd() const { return m_fd; }
    // Takes what happened since the last call without waiting; true when it
    // concerned path's entry (or too much happened to tell).
    bool Drain();

private:
    int m_fd = -1;
    std::string m_name;
};

}  // namespace corv
