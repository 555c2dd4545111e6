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
    // tell). Watching() is false when the system offers no watch. The folder
    // is looked up on the watch's thread (a share's server may not answer):
    // one that cannot be watched brings no call.
    FolderWatch(const std::string& path, std::function<void()> onChange);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    // No call comes once this returns. It does not wait for a thread held up
    // by the folder's lookup: that one ends by itself.
    ~FolderWatch();

    bool Watching() const { return m_impl != nullptr; }

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace corv
