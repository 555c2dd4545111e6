#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corv {

// Tells when an entry of one folder changes: created, renamed into place,
// written, removed. A folder, not a file, is watched: writers replace files by
// rename, and a watch on the file would stay with the replaced one.
//
// The news comes on a thread of the watch's own (the toolkit's event loop
// cannot wait on what every system offers): the callback hands it over.
class FolderWatch {
public:
    // Watches the folder that holds path and calls onChange, from the watch's
    // thread, whenever path's entry may have changed (or too much happened to
    // tell). Watching() is false when the system cannot watch that folder.
    FolderWatch(const std::string& path, std::function<void()> onChange);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    // No call comes once this returns.
    ~FolderWatch();

    bool Watching() const { return m_impl != nullptr; }

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace corv
