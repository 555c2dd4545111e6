// Several writers on one register for a while, then a count of what was lost.
//   register_soak [SECONDS=60] [RECORDS=100000] [APPENDER PAUSE MS=100]
// Two copies of ours (each a register document in its own process, storing,
// overwriting, deleting and following the file as two corvman windows would)
// and an outside appender that takes no lock share one register. At the end
// every record that a side knows it left must be in the file, and every record
// it deleted must be gone.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "register/register_document.h"
#include "register/register_error.h"
#include "register_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

corv::RegistrationItem Record(const std::string& id, const std::string& note) {
    corv::RegistrationItem item;
    item.RegID = id;
    item.RegDate = "13/12/2026";
    item.LicKey = "KEY-" + id;
    item.Implementation = "Standard";
    item.Note = note;
    return item;
}

// One copy of ours. Writes "live <ID>" and "gone <ID>" lines and its counts to report.
int Copy(const std::string& path, const std::string& name, double seconds, const std::string& report) {
    std::mt19937 random(std::hash<std::string>()(name));
    corv::RegisterDocument document;
    document.Load(path);
    document.Fill();
    std::vector<std::string> live;
    std::set<std::string> gone;
    long stores = 0, overwrites = 0, deletes = 0, reloads = 0, failures = 0, missing = 0, next = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end || document.HasUnwrittenChanges()) {
        const int action = Clock::now() < end ? static_cast<int>(random() % 10) : 0;
        try {
            if (action <= 5 || live.empty()) {
                const std::string id = name + "-" + std::to_string(++next);
                document.Store(Record(id, "new"), true);
                live.push_back(id);
                ++stores;
            } else if (action <= 7) {
                document.Store(Record(live[random() % live.size()], "v" + std::to_string(++next)), true);
                ++overwrites;
            } else if (action == 8) {
                const size_t pick = random() % live.size();
                const auto row = document.Model().Find(live[pick], true);
                if (!row) {
                    ++missing;  // a record of ours that the rows lost
                    continue;
                }
                document.Delete(document.Select({*row}));
                gone.insert(live[pick]);
                live.erase(live.begin() + static_cast<long>(pick));
                ++deletes;
            } else {
                reloads += document.ReloadIfChanged();
            }
        } catch (const corv::RegisterError&) {
            ++failures;  // the change stays in the rows and goes out with the next write
        }
    }
    std::ofstream out(report);
    for (const auto& id : live) out << "live " << id << "\n";
    for (const auto& id : gone) out << "gone " << id << "\n";
    out << "count " << stores << " " << overwrites << " " << deletes << " " << reloads << " " << failures << " "
        << missing << "\n";
    return 0;
}

// The outside writer: appends a record in place every pauseMs, no lock.
int Appender(const std::string& path, double seconds, int pauseMs, const std::string& report) {
    long appended = 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        std::ofstream(path, std::ios::binary | std::ios::app)
            << "\"APP-" << ++appended << "\",\"13/12/2026\",\"KEY\",\"Standard\",\"\",\"\"\r\n";
        usleep(static_cast<useconds_t>(pauseMs) * 1000);
    }
    std::ofstream(report) << appended << "\n";
    return 0;
}

template <typename F>
pid_t Start(F body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    return child;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const size_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000;
    const int pauseMs = argc > 3 ? std::atoi(argv[3]) : 100;
    const auto folder = std::filesystem::temp_directory_path() / ("corv-soak-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "REGLIST.CSV").string();
    std::ofstream(path, std::ios::binary) << corv::bench::GenerateRegister(records);
    const std::string reportA = (folder / "a.txt").string(), reportB = (folder / "b.txt").string(),
                      reportApp = (folder / "app.txt").string();

    std::vector<pid_t> children = {
        Start([&] { return Copy(path, "ONE", seconds, reportA); }),
        Start([&] { return Copy(path, "TWO", seconds, reportB); }),
        Start([&] { return Appender(path, seconds, pauseMs, reportApp); }),
    };
    for (pid_t child : children) waitpid(child, nullptr, 0);

    std::set<std::string> ids;
    {
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);)
            if (line.size() > 2) ids.insert(line.substr(1, line.find('"', 1) - 1));
    }
    long lost = 0, resurrected = 0;
    for (const std::string& report : {reportA, reportB}) {
        std::ifstream in(report);
        for (std::string kind, id; in >> kind;) {
            if (kind == "count") {
                long stores, overwrites, deletes, reloads, failures, missing;
                in >> stores >> overwrites >> deletes >> reloads >> failures >> missing;
                std::printf(
                    "copy %s: %ld new records, %ld overwrites, %ld deletes, %ld reloads by the watch, "
                    "%ld writes that had to wait for a later one, %ld own records missing from its rows\n",
                    report == reportA ? "ONE" : "TWO", stores, overwrites, deletes, reloads, failures, missing);
                lost += missing;
                continue;
            }
            in >> id;
            if (kind == "live" && !ids.count(id)) ++lost;
            if (kind == "gone" && ids.count(id)) ++resurrected;
        }
    }
    long appended = 0;
    std::ifstream(reportApp) >> appended;
    long appLost = 0;
    for (long n = 1; n <= appended; ++n) appLost += !ids.count("APP-" + std::to_string(n));
    std::printf("appender (no lock): %ld records appended in place, one each %d ms\n", appended, pauseMs);
    std::printf(
        "%.0f s on %zu records: lost %ld of the copies' records, %ld of the appender's; %ld deleted records came "
        "back\n",
        seconds, records, lost, appLost, resurrected);
    std::filesystem::remove_all(folder);
    return lost || appLost || resurrected ? 1 : 0;
}
