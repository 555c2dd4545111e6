// Prints load, store, find, reload and memory figures for generated registers.
//   register_bench [RECORDS...]        (default 10000 100000 1000000)
// Each size is measured in a fresh child process so that its peak memory is its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/spawn.h"
#include "register/register_document.h"
#include "register_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// This program again, measuring one size in a process of its own, waited for.
void MeasureInChild(const std::string& path, size_t records) {
    const std::string count = std::to_string(records);
    corv::RunAndWait(corv::ExecutablePath(), {"--measure", path, count});
}

// What another writer does between two of ours: one record appended in place.
void AppendOutside(const std::string& path, size_t n) {
    std::ofstream(path, std::ios::binary | std::ios::app)
        << "\"OUTSIDE-" << n << "\",\"13/12/2026\",\"KEY\",\"Standard\",\"\",\"\"\r\n";
}

// The floor under any load: the file read into one buffer and its lines indexed.
double FloorMs(const std::string& path) {
    const auto start = Clock::now();
    corv::InputFile file;
    if (!file.Open(path)) return 0;
    std::vector<char> bytes(file.Size());
    if (!file.ReadAll(bytes.data(), bytes.size())) return 0;
    std::vector<uint64_t> lines;
    for (const char* p = bytes.data(); const char* end = bytes.data() + bytes.size();) {
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (!nl) break;
        p = static_cast<const char*>(nl) + 1;
        lines.push_back(static_cast<uint64_t>(p - bytes.data()));
    }
    return Ms(start);
}

int Measure(const std::string& path, size_t records) {
    const long baseKb = corv::ResidentKilobytes();
    const auto fileBytes = std::filesystem::file_size(path);

    auto start = Clock::now();
    corv::RegisterDocument document;
    document.Load(path);
    document.Fill();
    const double shownMs = Ms(start);  // the rows are there: the list can show them
    const corv::RegisterModel& model = document.Model();
    (void)model.HasLongKey(0);  // waits for the rows' facts, taken on other threads after the fill
    const double loadMs = Ms(start);
    const long peakKb = corv::PeakResidentKilobytes() - baseKb;
    const double floorMs = FloorMs(path);  // after the peak was taken: its buffer is no part of it

    // One store: an edited record, then the whole file rewritten atomically with flush.
    corv::RegistrationItem item = model.Item(records / 2);
    item.Note = "changed by the benchmark";
    start = Clock::now();
    document.Store(item, true);
    const double storeMs = Ms(start);

    // Another writer appended a record: the list reads the file again.
    AppendOutside(path, 1);
    start = Clock::now();
    const bool reloaded = document.ReloadIfChanged();
    (void)model.HasLongKey(0);
    const double reloadMs = Ms(start);

    // Another writer appended a record that the list has not seen: the store
    // reads the file first, then writes.
    AppendOutside(path, 2);
    item.Note = "changed again";
    start = Clock::now();
    document.Store(item, true);
    const double changedStoreMs = Ms(start);
    const bool kept = model.Size() == records + 2;

    // Prefix finds: the last row (a full scan that matches) and a text no row has.
    const std::string last = model.Field(model.Size() - 3, 0).substr(0, 9);
    start = Clock::now();
    const auto found = model.Find(last, false);
    const double findMs = Ms(start);
    start = Clock::now();
    const auto missing = model.Find("ZZ-NOT-THERE", false);
    const double missMs = Ms(start);

    std::printf(
        "%9zu records %7.1f MB | load+fill %7.1f ms | store %7.1f ms | find %6.2f ms (miss %6.2f ms) | "
        "peak %6.1f MB = %.2f x file, %5.1f bytes/record%s\n",
        records, fileBytes / 1e6, loadMs, storeMs, findMs, missMs, peakKb / 1024.0, peakKb * 1024.0 / fileBytes,
        (peakKb * 1024.0 - fileBytes) / records, (found && !missing) ? "" : "  [find gave a wrong answer]");
    std::printf(
        "%9s floor (read + index lines) %7.1f ms: load+fill = %.2f x floor (target <= 2); rows there after %.1f ms\n",
        "", floorMs, loadMs / floorMs, shownMs);
    std::printf(
        "%9s after an outside change: reload %7.1f ms = %.2f x load | store %7.1f ms = %.2f x (load + store)%s\n", "",
        reloadMs, reloadMs / loadMs, changedStoreMs, changedStoreMs / (loadMs + storeMs),
        (reloaded && kept) ? "" : "  [an outside record was lost]");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure") return Measure(argv[2], std::strtoull(argv[3], nullptr, 10));

    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10000, 100000, 1000000};

    const auto folder = std::filesystem::temp_directory_path() /
                        ("corv-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    for (size_t records : sizes) {
        const std::string path = (folder / "REGLIST.CSV").string();
        std::ofstream(path, std::ios::binary) << corv::bench::GenerateRegister(records);
        std::fflush(stdout);
        MeasureInChild(path, records);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
