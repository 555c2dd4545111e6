#include "register_presence.h"

#include <chrono>
#include <thread>

#include "platform/file_io.h"

namespace corv {

bool NoRegisterAt(const std::string& path, const RegisterLooks& looks) {
    if (path.empty()) return true;
    const bool share = looks.onShare ? looks.onShare(path) : OnAShare(path);
    for (int asked = 0;; ++asked) {
        if (FileExists(path)) return false;
        switch (StateOfFolder(path)) {
        case FolderState::Unreachable: return false;
        // A replace takes the file away for a moment, never its folder.
        case FolderState::Missing: return !share;
        case FolderState::There: break;
        }
        // Looked for on a share too: its reading then finds the file.
        if (asked == looks.again) return !share;
        if (looks.pause)
            looks.pause();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace corv
