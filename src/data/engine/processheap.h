#pragma once
// The process's heap, set up once at start so that reading and editing many rows does not
// ask the system for memory a page at a time.
#include <cstddef>

namespace kv {

// Reserves `bytes` of heap up front (address space only: nothing is touched) and asks that
// it be backed by large pages where the system allows it, so that memory the program takes
// as it reads rows, unpacks them and builds windows costs one fault per 2 MB instead of one
// per 4 kB. Allocations below 32 MB come from that heap, and freed memory at its top is kept
// for the next use instead of being handed back and faulted in again. Call it first thing in
// main(), before other threads start; later calls do nothing. Without large-page support
// (or on a system other than Linux with glibc) it only sets the heap's thresholds.
void reserveHeap(std::size_t bytes = std::size_t(256) << 20);

} // namespace kv
