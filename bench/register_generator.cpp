/*
 * Builds a whole register file in memory from a seeded 64-bit Mersenne Twister. For each record it
 * refills one reused RegistrationItem with a numbered identifier, a random date, a dashed key, an
 * implementation, an address and a note. AppendRegistrationLine formats the item, and CRLF ends
 * the line. The draws happen in a fixed order, so a seed and count always give the same bytes.
 */
#include "register_generator.h"

#include <array>
#include <cstdio>
#include <random>

#include "register/registration_item.h"

namespace corv::bench {

std::string GenerateRegister(size_t records, uint64_t seed) {
    std::mt19937_64 rng(seed);
    // Draws an index below n. Each call advances rng, so adding or reordering picks changes every
    // later field for the same seed.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    static const std::array<const char*, 8> names = {"anna", "bert", "chen", "dita", "emil", "fatima", "gus", "hana"};
    static const std::array<const char*, 6> domains = {"example.com", "mail.example.org", "corp.example.net",
                                                       "example.de",  "uni.example.edu",  "shop.example.co.uk"};
    static const std::array<const char*, 5> impls = {"Standard", "Professional", "Enterprise", "Site License",
                                                     "Evaluation"};
    static const std::array<const char*, 7> notes = {"Paid by card, invoice sent",
                                                     "Renewal due in March, call first",
                                                     "Upgrade from \"Standard\" edition",
                                                     "Reseller order, 5 seats, discount 10%",
                                                     "",
                                                     "Asked for a new key after disk crash",
                                                     "Trial extended, see mail of 02/05"};
    // The 32 characters before the terminator, so pick(32) never reaches the NUL.
    static const char alnum[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

    std::string out;
    // About 120 bytes per line is only an estimate to spare most reallocations.
    out.reserve(records * 120);
    std::string line;
    RegistrationItem item;
    for (size_t i = 0; i < records; ++i) {
        char buf[32];
        // The counter keeps identifiers unique whatever the suffix: i = 0 gives "CV0000001-" plus
        // two random characters.
        std::snprintf(buf, sizeof buf, "CV%07zu-%c%c", i + 1, alnum[pick(32)], alnum[pick(32)]);
        item.RegID = buf;
        // Days stop at 28 so every month is valid, and pick(12) gives years 2015 to 2026.
        std::snprintf(buf, sizeof buf, "%02zu/%02zu/%04zu", 1 + pick(28), 1 + pick(12), 2015 + pick(12));
        item.RegDate = buf;
        item.LicKey.clear();
        const size_t keyLength = 23 + pick(7);
        // Every sixth character is a dash: a length of 23 gives four groups of five with dashes at
        // 5, 11 and 17.
        for (size_t k = 0; k < keyLength; ++k) item.LicKey += (k % 6 == 5) ? '-' : alnum[pick(32)];
        item.Implementation = impls[pick(impls.size())];
        item.EmailAddr =
            std::string(names[pick(names.size())]) + std::to_string(pick(1000)) + "@" + domains[pick(domains.size())];
        // The notes include an empty one and one with inner quotes, so the line writer's quoting
        // gets exercised.
        item.Note = notes[pick(notes.size())];
        // Cleared on each pass because AppendRegistrationLine appends to the line.
        line.clear();
        AppendRegistrationLine(line, item);
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace corv::bench
