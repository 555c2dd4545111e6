#pragma once

#include <iosfwd>
#include <string>

namespace corv {

// What kind of filesystem holds a path.
enum class MountKind {
    Local,
    // Served over the network by a client of the kernel's own (NFS, SMB, 9P and the like).
    Network,
    // Served over the network by a FUSE client (sshfs, smbnetfs, ...). Asked to
    // rename a file over one that a program on this computer holds open, such a
    // client first renames the open file aside on the server (".fuse_hidden…")
    // and then the new one into place: two steps, and between them the other
    // desks find no file at that name.
    FuseClient,
};

// The kind of filesystem that holds an absolute path of the Linux file system,
// told from the system's table of mounts (in the form of /proc/self/mountinfo)
// without asking the filesystem itself: a server that stopped answering would
// hold the question too. The path is taken as written: "." and ".." are
// resolved as text and a link on it is not followed. Both builds read the
// table: the Windows build under Wine asks it of the Linux system beneath.
MountKind KindOfMount(const std::string& absolutePath, std::istream& mounts);

// Whether that filesystem is served over the network (of either kind).
bool MountedOverTheNetwork(const std::string& absolutePath, std::istream& mounts);

}  // namespace corv
