#include "large_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace corv {

namespace {
constexpr size_t kLargePage = 2u << 20;
}

void LargeBlockFree::operator()(char* block) const { std::free(block); }

LargeBlock AllocateLargeBlock(size_t size) {
    if (size < kLargePage) {
        void* block = std::malloc(size ? size : 1);
        if (!block) throw std::bad_alloc();
        return LargeBlock(static_cast<char*>(block));
    }
    const size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    void* block = nullptr;
    if (posix_memalign(&block, kLargePage, rounded) != 0) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint; ignored where not supported
    return LargeBlock(static_cast<char*>(block));
}

}  // namespace corv
