/*
 * Small blocks come from malloc; larger ones are aligned to and rounded up to whole 2 MiB pages,
 * with a huge-page hint, and every block is freed with free.
 */
#include "large_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace corv {

namespace {
// 2 << 20 is 2 MiB.
constexpr size_t kLargePage = 2u << 20;
}

void LargeBlockFree::operator()(char* block) const { std::free(block); }

LargeBlock AllocateLargeBlock(size_t size) {
    if (size < kLargePage) {
        // A zero size asks for one byte, so null can only mean failure.
        void* block = std::malloc(size ? size : 1);
        if (!block) throw std::bad_alloc();
        return LargeBlock(static_cast<char*>(block));
    }
    // 3 MiB rounds up to 4 MiB.
    const size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    void* block = nullptr;
    if (posix_memalign(&block, kLargePage, rounded) != 0) throw std::bad_alloc();
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint; ignored where not supported
    return LargeBlock(static_cast<char*>(block));
}

void MakePresent(void* bytes, size_t size) {
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Whole pages only: the pages at either end are shared with other data.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes) + page - 1) / page * page;
    // End rounds down; a span inside one page gives no call.
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) / page * page;
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)bytes;
    (void)size;
#endif
}

}  // namespace corv
