#include "register_presence.h"

#include <chrono>
#include <thread>

#include "platform/file_io.h"

namespace corv {

namespace {

enum class Seen { File, NoFile, NoFolder, Unreachable };

// Looks for the file at path, again while it is not there and its folder is:
// a replace takes the file away for a moment, never its folder.
Seen LookFor(const std::string& path, const RegisterLooks& looks) {
    for (int asked = 0;; ++asked) {
        if (FileExists(path)) return Seen::File;
        switch (StateOfFolder(path)) {
        case FolderState::Unreachable: return Seen::Unreachable;
        case FolderState::Missing: return Seen::NoFolder;
        case FolderState::There: break;
        }
        if (asked == looks.again) return Seen::NoFile;
        if (looks.pause)
            looks.pause();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kAbsentPauseMs));
    }
}

}  // namespace

bool NoRegisterAt(const std::string& path, const RegisterLooks& looks) {
    if (path.empty()) return true;
    const bool share = looks.onShare ? looks.onShare(path) : OnAShare(path);
    // Looked for on a share too: its reading then finds the file.
    const Seen seen = LookFor(path, looks);
    return !share && (seen == Seen::NoFile || seen == Seen::NoFolder);
}

bool ReadWhileReplaced(const std::string& path, const std::function<bool()>& read, const RegisterLooks& looks) {
    const bool mayBeAway = FileExists(path) || (looks.onShare ? looks.onShare(path) : OnAShare(path));
    bool found = read();
    for (int round = 0; !found && mayBeAway && round < kReadRounds && LookFor(path, looks) == Seen::File; ++round)
        found = read();
    return found;
}

}  // namespace corv
