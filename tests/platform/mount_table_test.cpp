// Whether a path of the Linux file system lies on a share, and through which
// kind of client, told from the table of mounts alone (both builds read it:
// the Windows one under Wine).
#include "platform/mount_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace corv;

namespace {

// A FUSE client is told from the kernel's own clients: only it splits a
// rename over a file held open into two steps on the server.
TEST(NetworkFilesystemTest, IsToldByTheMountThatHoldsThePath) {
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:40 / /mnt/desk rw,nosuid shared:7 master:2 - fuse.sshfs op@host:/srv rw,user_id=0\n"
        "41 40 8:2 / /mnt/desk/local rw - ext4 /dev/sdb1 rw\n"
        "42 22 0:42 / /mnt/my\\040share rw - cifs //host/share rw\n"
        "43 22 0:43 / /media/usb rw - fuseblk /dev/sdc1 rw\n"
        "44 22 0:44 / /srv/nfs rw - nfs4 host:/export rw\n"
        "45 22 0:45 / /srv/nfs rw - tmpfs tmpfs rw\n"
        "46 22 0:46 / /mnt/office rw - fuse smbnetfs rw\n"
        "47 22 0:47 / /mnt/nfs rw - nfs host:/export rw\n";
    constexpr MountKind local = MountKind::Local, network = MountKind::Network, fuse = MountKind::FuseClient;
    const struct {
        const char* path;
        MountKind kind;
    } cases[] = {
        {"/mnt/desk/LOG/REGLIST.CSV", fuse},
        {"/mnt/desk", fuse},
        {"/mnt/desktop/REGLIST.CSV", local},     // a name that only begins as the mount's
        {"/mnt/desk/local/REGLIST.CSV", local},  // a local disk mounted inside the share
        {"/mnt/desk/local/../REGLIST.CSV", fuse},
        {"/mnt/my share/REGLIST.CSV", network},  // a space, written in octal in the table
        {"/media/usb/REGLIST.CSV", local},       // a FUSE driver of a local disk
        {"/srv/nfs/REGLIST.CSV", local},         // a local mount made over the share
        {"/mnt/office/WORKGROUP/host/reg/REGLIST.CSV", fuse},
        {"/mnt/nfs/REGLIST.CSV", network},
        {"/home/op/REGLIST.CSV", local},
    };
    for (const auto& c : cases) {
        std::istringstream mounts(table), again(table);
        EXPECT_EQ(KindOfMount(c.path, mounts), c.kind) << c.path;
        EXPECT_EQ(MountedOverTheNetwork(c.path, again), c.kind != local) << c.path;
    }
}

}  // namespace
