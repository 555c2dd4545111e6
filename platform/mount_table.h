#pragma once

#include <iosfwd>
#include <string>

namespace corv {

// Whether an absolute path of the Linux file system lies on a filesystem
// served over the network (a FUSE client, NFS, SMB and the like), told from
// the system's table of mounts (in the form of /proc/self/mountinfo) without
// asking the filesystem itself: a server that stopped answering would hold
// the question too. The path is taken as written: "." and ".." are resolved
// as text and a link on it is not followed. Both builds read the table: the
// Windows build under Wine asks it of the Linux system beneath.
bool MountedOverTheNetwork(const std::string& absolutePath, std::istream& mounts);

}  // namespace corv
