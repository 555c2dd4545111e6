#pragma once

#include <cstddef>
#include <memory>

namespace corv {

struct LargeBlockFree {
    void operator()(char* block) const;
};
using LargeBlock = std::unique_ptr<char[], LargeBlockFree>;

// Memory for a whole register file. Where the system offers large pages the
// block asks for them: filling 100 MB in 4 KB pages costs more than reading it.
LargeBlock AllocateLargeBlock(size_t size);

// Asks the system to back the bytes with memory now, for memory that is about
// to be written whole: one request costs far less than a fault for each 4 KB
// page as it is first written. Where the system cannot, nothing happens.
void MakePresent(void* bytes, size_t size);

}  // namespace corv
