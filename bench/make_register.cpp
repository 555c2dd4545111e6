// Writes a generated register: make_register FILE RECORDS [SEED]
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "register_generator.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: make_register FILE RECORDS [SEED]\n";
        return 2;
    }
    const size_t records = std::strtoull(argv[2], nullptr, 10);
    // Without a SEED the generator's default of 42 is passed explicitly, so both forms give the
    // same bytes for a count.
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 42;
    // The stream is a temporary, so the file is written and closed before main returns.
    std::ofstream(argv[1], std::ios::binary) << corv::bench::GenerateRegister(records, seed);
    return 0;
}
