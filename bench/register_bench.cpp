// Prints load, store, find and memory figures for generated registers.
//   register_bench [RECORDS...]        (default 10000 100000 1000000)
// Each size is measured in a fresh child process so that its peak memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "register/register_model.h"
#include "register/register_text.h"
#include "register_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Measure(const std::string& path, size_t records) {
    const long baseKb = ResidentKb();
    const auto fileBytes = std::filesystem::file_size(path);

    auto start = Clock::now();
    corv::RegisterModel model;
    model.Fill(corv::RegisterText::Load(path));
    const double loadMs = Ms(start);
    const long peakKb = PeakKb() - baseKb;

    // One store: an edited row, then the whole file rewritten atomically with flush.
    start = Clock::now();
    corv::RegistrationItem item = model.Item(records / 2);
    item.Note = "changed by the benchmark";
    model.Update(records / 2, item);
    model.Save(path);
    const double storeMs = Ms(start);

    // Prefix finds: the last row (a full scan that matches) and a text no row has.
    const std::string last = model.Field(model.Size() - 1, 0).substr(0, 9);
    start = Clock::now();
    const auto found = model.Find(last, false);
    const double findMs = Ms(start);
    start = Clock::now();
    const auto missing = model.Find("ZZ-NOT-THERE", false);
    const double missMs = Ms(start);

    std::printf("%9zu records %7.1f MB | load+fill %7.1f ms | store %7.1f ms | find %6.2f ms (miss %6.2f ms) | "
                "peak %6.1f MB = %.2f x file, %5.1f bytes/record%s\n",
                records, fileBytes / 1e6, loadMs, storeMs, findMs, missMs, peakKb / 1024.0,
                peakKb * 1024.0 / fileBytes, (peakKb * 1024.0 - fileBytes) / records,
                (found && !missing) ? "" : "  [find gave a wrong answer]");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure")
        return Measure(argv[2], std::strtoull(argv[3], nullptr, 10));

    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};

    const auto folder = std::filesystem::temp_directory_path() / ("corv-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (size_t records : sizes) {
        const std::string path = (folder / "REGLIST.CSV").string();
        std::ofstream(path, std::ios::binary) << corv::bench::GenerateRegister(records);
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const std::string count = std::to_string(records);
            execl("/proc/self/exe", argv[0], "--measure", path.c_str(), count.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
