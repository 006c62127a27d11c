#pragma once
// How this process's memory allocator holds on to freed memory.

namespace corvane::platform {

/// Called once at start, before any window. Large blocks (the window's frame buffers, which come
/// and go with every repaint of the page) stay in the heap when freed, so the next repaint reuses
/// them instead of mapping fresh pages and faulting each one in again.
void tune_memory_allocator();

/// Returns the heap's free pages to the system: called once the window has stopped repainting,
/// so what the repaints kept stays resident only while they go on.
void release_free_memory();

}  // namespace corvane::platform
