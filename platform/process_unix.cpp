/*
 * Reads the executable's path from /proc/self/exe, current memory from /proc/self/statm and peak
 * memory from getrusage.
 */
#include "process.h"

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <fstream>

namespace corv {

std::string ExecutablePath() {
    std::string path(PATH_MAX, '\0');
    // readlink writes no terminating null, so the string is cut to the n bytes it wrote; a failure
    // (-1) or an empty link gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    // statm's second field counts resident pages: 5000 pages of 4096 bytes give 5000 * 4 = 20000
    // kilobytes.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace corv
