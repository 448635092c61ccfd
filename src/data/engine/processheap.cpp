#include "data/engine/processheap.h"

#include <cstdint>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace kv {

void reserveHeap(std::size_t bytes)
{
#if defined(__linux__) && defined(__GLIBC__)
    static bool done = false;
    if (done)
        return;
    done = true;
    // Blocks this size and under come from the heap (32 MB is glibc's upper bound); the heap
    // keeps up to 1 GB free at its top rather than trimming it.
    constexpr std::size_t block = std::size_t(32) << 20;
    mallopt(M_MMAP_THRESHOLD, int(block));
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Grow the heap by `bytes` in blocks, mark the blocks for large pages, then give them
    // back to the allocator: they join into the free top of the heap, which later
    // allocations are carved from. No page is touched here.
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    std::vector<void *> blocks;
    blocks.reserve(bytes / block + 1);
    for (std::size_t got = 0; got < bytes; got += block) {
        void *b = malloc(block - 4096);
        if (!b)
            break;
        blocks.push_back(b);
    }
    // One range over blocks that follow each other (the usual case), else each block alone.
    auto advise = [](std::uintptr_t from, std::uintptr_t to) {
        from = (from + large - 1) & ~(large - 1);
        to &= ~(large - 1);
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    };
    std::uintptr_t runFrom = 0, runTo = 0;
    for (void *b : blocks) {
        const auto at = reinterpret_cast<std::uintptr_t>(b);
        if (runTo != 0 && at >= runTo && at - runTo <= 64) {
            runTo = at + block - 4096;
            continue;
        }
        if (runTo != 0)
            advise(runFrom, runTo);
        runFrom = at;
        runTo = at + block - 4096;
    }
    if (runTo != 0)
        advise(runFrom, runTo);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        free(*it);
#else
    (void)bytes;
#endif
}

} // namespace kv
