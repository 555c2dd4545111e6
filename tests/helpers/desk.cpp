// One operator's desk without a window: the register document that corvman's
// window asks, driven from a script, so that several desks can work one
// register on a share at once.
//   corv_test_desk <register> store <ID prefix> <count>   stores <prefix>1..<count>, one store each
//   corv_test_desk <register> store-same <ID> <count>     stores the same ID again and again (overwriting)
//   corv_test_desk <register> delete <ID>                 deletes the first row with that ID
//   corv_test_desk <register> fill <records>              stores one record into a register made of <records> rows
//   corv_test_desk <register> wait-for <ID> <seconds>     follows the file until a row with the ID appears
//   corv_test_desk <register> store-when <ID> <flag file>  loads, then stores the ID once the flag file is there
//                                                         (a window open while its share goes away)
//   corv_test_desk <register> start <default register>    reads the register as corvman's start-up does: the default
//                                                         instead where the register's path names none
// Prints "stored" (a store: "after N ms" from the end of its load), "deleted", "seen after N ms, at <ms since 1970>",
// "read <path>: <N> rows; the register was there|absent at first" (start: as its reading began),
// or "error after N ms: <message>" (after "Waiting for USER on HOST to finish storing…" when a store waited its turn)
// (exit 1). The deadline of each file step is CORV_DESK_DEADLINE_MS (default 15000); another desk's lock whose
// mark stands still for CORV_DESK_LOCK_STALE_MS (default the program's 30000) is taken for left by the dead.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "register/register_document.h"
#include "register/register_error.h"

namespace {

using Clock = std::chrono::steady_clock;

corv::RegistrationItem Item(const std::string& id) {
    corv::RegistrationItem item;
    item.RegID = id;
    item.RegDate = "13/12/2026";
    item.LicKey = "KEY-" + id;
    item.Implementation = "Standard";
    return item;
}

long Ms(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <register> store|store-same|delete|fill|wait-for|store-when|start ...\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1], what = argv[2], arg = argv[3];
    const int count = argc > 4 ? std::atoi(argv[4]) : 1;  // (a flag file for store-when)
    corv::RegisterDocument doc;
    // A store that waits for another desk's turn says so once, as the window's status bar does.
    doc.onWaitingForLock = [](const std::string& message) {
        if (!message.empty()) std::printf("%s\n", message.c_str());
        std::fflush(stdout);
    };
    if (const char* deadline = std::getenv("CORV_DESK_DEADLINE_MS"))
        doc.SetDeadline(std::chrono::milliseconds(std::atoi(deadline)));
    if (const char* stale = std::getenv("CORV_DESK_LOCK_STALE_MS"); stale && *stale)
        doc.SetLockStaleAfter(std::chrono::milliseconds(std::atoi(stale)));
    const auto start = Clock::now();
    // At start-up whether the register was there is asked on the reading's thread, as the reading begins.
    const auto absentAtFirst = std::make_shared<std::atomic<bool>>(false);
    try {
        if (what == "start")
            doc.TakeEarlyRead(corv::RegisterDocument::StartReading(
                path, {}, arg, [path, absentAtFirst] { *absentAtFirst = !corv::FileExists(path); }));
        doc.Load(path);
        doc.Fill();
        const auto loaded = Clock::now();
        if (what == "store") {
            for (int i = 1; i <= count; ++i) doc.Store(Item(arg + std::to_string(i)), true);
            std::printf("stored after %ld ms\n", Ms(loaded));
        } else if (what == "store-same") {
            for (int i = 1; i <= count; ++i) doc.Store(Item(arg), true);
            std::printf("stored\n");
        } else if (what == "delete") {
            const auto row = doc.Model().Find(arg, true);
            if (!row) throw corv::RegisterError("no row " + arg);
            doc.Delete(doc.Select({*row}));
            std::printf("deleted\n");
        } else if (what == "fill") {
            std::string bytes;
            for (int i = 1; i <= std::atoi(arg.c_str()); ++i)
                bytes += "\"R" + std::to_string(i) + "\",\"13/12/2026\",\"KEY\",\"Standard\",\"\",\"a note\"\r\n";
            corv::RegisterModel rows;
            rows.Fill(corv::RegisterText::FromBytes(bytes));
            rows.Save(path);
            std::printf("stored\n");
        } else if (what == "store-when") {
            const std::string flag = argc > 4 ? argv[4] : "";
            while (!corv::FileExists(flag)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            doc.Store(Item(arg), true);
            std::printf("stored\n");
        } else if (what == "start") {
            std::printf("read %s: %zu rows; the register was %s at first\n", doc.Path().c_str(), doc.Model().Size(),
                        *absentAtFirst ? "absent" : "there");
        } else if (what == "wait-for") {
            while (!doc.Model().Find(arg, true)) {
                if (Ms(start) > count * 1000) throw corv::RegisterError("not seen: " + arg);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                doc.ReloadIfChanged();
            }
            // The wall clock too, so that a script can tell the wait from the moment another desk's store ended.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("seen after %ld ms, at %lld\n", Ms(start),
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        } else {
            return 2;
        }
    } catch (const std::exception& error) {
        std::printf("error after %ld ms: %s\n", Ms(start), error.what());
        std::fflush(stdout);
        std::_Exit(1);  // a step given up may still hang on the share: do not wait for it
    }
    std::fflush(stdout);
    std::_Exit(0);
}
