#include "large_block.h"

#include <malloc.h>

#include <new>

namespace corv {

void LargeBlockFree::operator()(char* block) const { std::free(block); }

// Large pages on Windows need a privilege that users do not hold: plain memory.
LargeBlock AllocateLargeBlock(size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return LargeBlock(static_cast<char*>(block));
}

void MakePresent(void*, size_t) {}

}  // namespace corv
