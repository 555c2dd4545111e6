// Prints how long a find in all fields takes on generated registers: a step
// whose match is near (what the window spends on one), a step that waits for
// the count (the near look it gives up after), the count of all matches (on
// its own thread), and a step once the count is there.
//   find_bench [RECORDS...]        (default 1000000 10000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "register/field_finder.h"
#include "register/register_document.h"
#include "register_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

void Measure(size_t records) {
    const auto path = std::filesystem::temp_directory_path() / ("corv-find-bench-" + std::to_string(records) + ".csv");
    std::ofstream(path, std::ios::binary) << corv::bench::GenerateRegister(records);
    corv::RegisterDocument doc;
    doc.Load(path.string());
    doc.Fill();
    doc.Model().Settle();
    std::printf("%zu records (%.0f MB)\n", records, std::filesystem::file_size(path) / 1e6);

    struct Text {
        const char* what;
        const char* text;
    } texts[] = {
        {"a note of every 7th row", "disk crash"},
        {"an address of every 8000th row", "ANNA7@"},
        {"one ID near the end", "CV0999990"},
        {"nowhere", "zzzz-not-there"},
    };
    for (const Text& t : texts) {
        corv::FieldFinder finder(doc);
        bool counted = false;
        finder.onCounted = [&] { counted = true; };
        // Steps from the top, as far as they go before the count is there.
        std::optional<size_t> from;
        double worst = 0, total = 0;
        int steps = 0;
        auto start = Clock::now();
        auto step = finder.Next(t.text, from, true);
        double first = Ms(start);
        while (step.outcome == corv::FieldFinder::Outcome::Found && steps < 200 && !step.found.wrapped) {
            from = step.found.row;
            start = Clock::now();
            step = finder.Next(t.text, from, true);
            const double ms = Ms(start);
            worst = std::max(worst, ms), total += ms, ++steps;
        }
        std::printf("  %-32s first step %7.2f ms (%s)", t.what, first,
                    step.outcome == corv::FieldFinder::Outcome::WaitsForCount ? "waits for the count"
                    : step.outcome == corv::FieldFinder::Outcome::Found       ? "found"
                                                                              : "none");
        if (steps) std::printf(", next %d steps %.3f ms each, worst %.2f ms", steps, total / steps, worst);
        start = Clock::now();
        doc.DeliverUntil([&] { return counted || !doc.Counting(); });
        std::printf("\n  %-32s count %7.1f ms: %zu matches", "", Ms(start), finder.Total().value_or(0));
        start = Clock::now();
        for (int i = 0; i < 1000; ++i) finder.Next(t.text, (records / 1000) * i, i % 2 == 0);
        std::printf(", a step by the count %.4f ms\n", Ms(start) / 1000);
    }
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {1000000, 10000000};
    for (size_t records : sizes) Measure(records);
}
