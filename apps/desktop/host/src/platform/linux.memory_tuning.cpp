#include <malloc.h>

#include "platform/memory_tuning.hpp"

namespace corvane::platform {

namespace {

// Above a frame buffer of the largest window: such blocks are taken from the heap, not mapped.
constexpr int kMapThresholdBytes = 32 << 20;
// Freed blocks at the heap's top are not handed back on every free; release_free_memory does it.
constexpr int kTrimThresholdBytes = 256 << 20;

}  // namespace

void tune_memory_allocator() {
    // Mapped blocks cost a page fault per page on every repaint, which while a reply streams was
    // most of the window's drawing time.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace corvane::platform
