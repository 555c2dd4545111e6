#include "runtime_folder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace corv {

namespace {
// Room a socket's own name ("<service>.<pid>") needs after the folder: a Unix
// socket's whole path must fit 108 bytes.
constexpr size_t kSocketNameRoom = 24;
constexpr size_t kSocketPathLimit = sizeof(sockaddr_un::sun_path);
}  // namespace

std::optional<std::string> PrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? std::string(runtime) + "/corvman-dde" : std::string();
    // No runtime folder, or one too deep for socket paths: a private folder in /tmp.
    if (folder.empty() || folder.size() + 1 + kSocketNameRoom >= kSocketPathLimit)
        folder = "/tmp/corvman-dde-" + std::to_string(::geteuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    // lstat: a symbolic link planted in /tmp must not redirect us.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
    if ((st.st_mode & 0777) != 0700) ::chmod(folder.c_str(), 0700);
    return folder;
}

}  // namespace corv
