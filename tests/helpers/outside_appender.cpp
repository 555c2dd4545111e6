// An outside writer of the register, as a Registration Application would be:
// it appends records to the file in place, one write per record, with or
// without the writers' lock that corvman takes.
//   corv_test_appender <register> <count> lock|nolock <ID prefix> <pause ms>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/file_io.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <register> <count> lock|nolock <prefix> <pause ms>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int count = std::atoi(argv[2]);
    const bool lock = std::string(argv[3]) == "lock";
    const std::string prefix = argv[4];
    const int pauseMs = std::atoi(argv[5]);
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<corv::WriterLock> held;
        if (lock) {
            held = std::make_unique<corv::WriterLock>(path, 30000);
            if (!held->Held()) return 1;
        }
        const std::string line = "\"" + prefix + std::to_string(i) + "\",\"13/12/2026\",\"KEY-" + prefix +
                                 std::to_string(i) + "\",\"Standard\",\"\",\"\"\r\n";
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
        ::close(fd);
        held.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return 0;
}
