#pragma once
// How this process's memory allocator hands memory back to the system.

namespace corvane::platform {

/// Called once at start, before any window. Large blocks (the window's frame buffers, which come
/// and go with every repaint of the page) are returned to the system when freed, instead of
/// staying resident in the process's heap.
void tune_memory_allocator();

}  // namespace corvane::platform
