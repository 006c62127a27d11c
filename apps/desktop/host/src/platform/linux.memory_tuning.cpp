#include <malloc.h>

#include "platform/memory_tuning.hpp"

namespace corvane::platform {

namespace {

// Below one frame buffer of the window, above what the host's own work allocates.
constexpr int kMapThresholdBytes = 1 << 20;

}  // namespace

void tune_memory_allocator() {
    // glibc raises its threshold for mapping a block on its own each time such a block is freed;
    // after the first few frames every frame buffer then lands in the heap, and the heap keeps
    // the freed ones resident. A fixed threshold keeps them mapped, and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
}

}  // namespace corvane::platform
