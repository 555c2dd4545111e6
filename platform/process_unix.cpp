#include "process.h"

#include <unistd.h>

#include <climits>

namespace corv {

std::string ExecutablePath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

}  // namespace corv
