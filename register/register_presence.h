#pragma once

#include <functional>
#include <string>

#include "platform/file_timings.h"

namespace corv {

// Whether a register's path names no register, so that a start-up reading may
// read the program's default register instead (RegisterDocument::NamesNoRegister).
//
// A file that is not there is looked for again before it counts as missing:
// another desk replacing the register on a share can leave the name empty for
// a moment (a FUSE client that held the old file open renames it aside before
// it renames the new one into place: two steps on the server). And a register
// on a share never names no register: the default on this computer would be
// read and the share's path given up in the settings, and from then on the
// operator would store into a file of this computer believing it the team's.
// An empty register on the share is read instead, which the operator sees.
struct RegisterLooks {
    // How often an absent file is asked for again, and what passes between two
    // asks (by default 50 ms: about a second in all, as a store's catch-up waits).
    int again = kAbsentLooks;
    std::function<void()> pause;
    // Whether the path lies on a share; by default the system's table of
    // mounts is asked (OnAShare). A test answers for it.
    std::function<bool(const std::string& path)> onShare;
};

// No path; or, on this computer's own disks, no file at it in a folder that is
// missing, or that is there and still has none after the looks. A folder that
// cannot be reached (a share whose server is down) keeps its path: the load
// tells the operator.
bool NoRegisterAt(const std::string& path, const RegisterLooks& looks = {});

// Reads the register at path with read, which tells whether it found a file.
// One that was there as the reading began, or one on a share (where another
// desk's replace may take it away at any moment, even between a look that
// found it and the reading), and not found as it was read is looked for again
// (as NoRegisterAt does) and read again once it is back, a few times at most.
// A file on this computer's disk that was not there at first is not waited
// for. Returns read's last answer.
inline constexpr int kReadRounds = kReadWhileReplacedRounds;
bool ReadWhileReplaced(const std::string& path, const std::function<bool()>& read, const RegisterLooks& looks = {});

}  // namespace corv
