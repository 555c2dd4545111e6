// Whether a path of the Linux file system lies on a share, told from the table
// of mounts alone (both builds read it: the Windows one under Wine).
#include "platform/mount_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace corv;

namespace {

TEST(NetworkFilesystemTest, IsToldByTheMountThatHoldsThePath) {
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:40 / /mnt/desk rw,nosuid shared:7 master:2 - fuse.sshfs op@host:/srv rw,user_id=0\n"
        "41 40 8:2 / /mnt/desk/local rw - ext4 /dev/sdb1 rw\n"
        "42 22 0:42 / /mnt/my\\040share rw - cifs //host/share rw\n"
        "43 22 0:43 / /media/usb rw - fuseblk /dev/sdc1 rw\n"
        "44 22 0:44 / /srv/nfs rw - nfs4 host:/export rw\n"
        "45 22 0:45 / /srv/nfs rw - tmpfs tmpfs rw\n"
        "46 22 0:46 / /mnt/office rw - fuse smbnetfs rw\n";
    const struct {
        const char* path;
        bool network;
    } cases[] = {
        {"/mnt/desk/LOG/REGLIST.CSV", true},
        {"/mnt/desk", true},
        {"/mnt/desktop/REGLIST.CSV", false},     // a name that only begins as the mount's
        {"/mnt/desk/local/REGLIST.CSV", false},  // a local disk mounted inside the share
        {"/mnt/desk/local/../REGLIST.CSV", true},
        {"/mnt/my share/REGLIST.CSV", true},     // a space, written in octal in the table
        {"/media/usb/REGLIST.CSV", false},       // a FUSE driver of a local disk
        {"/srv/nfs/REGLIST.CSV", false},         // a local mount made over the share
        {"/mnt/office/WORKGROUP/host/reg/REGLIST.CSV", true},
        {"/home/op/REGLIST.CSV", false},
    };
    for (const auto& c : cases) {
        std::istringstream mounts(table);
        EXPECT_EQ(MountedOverTheNetwork(c.path, mounts), c.network) << c.path;
    }
}

}  // namespace
