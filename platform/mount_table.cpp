#include "mount_table.h"

#include <algorithm>
#include <istream>
#include <sstream>
#include <vector>

namespace corv {

namespace {

// A mount point as the table writes it: space, tab, line end and backslash in octal.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                       [](char c) { return c >= '0' && c <= '7'; });
        if (octal) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The folders of an absolute path, "." and ".." resolved as text.
std::vector<std::string> Folders(const std::string& path) {
    std::vector<std::string> folders;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!folders.empty()) folders.pop_back();
        } else {
            folders.push_back(part);
        }
    }
    return folders;
}

MountKind KindOfType(const std::string& type) {
    // FUSE clients (sshfs, smbnetfs, ...) but not a FUSE driver of a local disk (fuseblk).
    if (type == "fuse" || type.rfind("fuse.", 0) == 0) return MountKind::FuseClient;
    for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "afs", "coda", "ncpfs"})
        if (type == network) return MountKind::Network;
    return MountKind::Local;
}

}  // namespace

MountKind KindOfMount(const std::string& absolutePath, std::istream& mounts) {
    const std::vector<std::string> where = Folders(absolutePath);
    // The mount that holds the path is the last-mounted one at its longest
    // leading folder: the table lists mounts in the order they were made.
    size_t longest = 0;
    MountKind kind = MountKind::Local;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, field;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (!(fields >> type)) continue;
        const std::vector<std::string> mount = Folders(Unescaped(point));
        if (mount.size() > where.size() || !std::equal(mount.begin(), mount.end(), where.begin())) continue;
        if (mount.size() >= longest) {
            longest = mount.size();
            kind = KindOfType(type);
        }
    }
    return kind;
}

bool MountedOverTheNetwork(const std::string& absolutePath, std::istream& mounts) {
    return KindOfMount(absolutePath, mounts) != MountKind::Local;
}

}  // namespace corv
