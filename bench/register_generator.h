#pragma once

#include <cstdint>
#include <string>

namespace corv::bench {

// A register file's bytes with `records` realistic lines: identifiers, dates,
// 23-29-character keys, e-mail addresses, notes with commas and the odd
// doubled quote. The same seed gives the same bytes.
std::string GenerateRegister(size_t records, uint64_t seed = 42);

}  // namespace corv::bench
