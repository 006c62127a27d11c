#pragma once
// How the window and the page are drawn on a machine without graphics hardware.
#include <string>
#include <vector>

namespace corvane::platform {

/// Called first thing in main, before any thread starts: it sets environment variables that the
/// toolkit and the web view's processes read when they start. Where the only OpenGL to be had is
/// a software rasterizer (no GPU render node, or software forced), the window and the page are
/// drawn by the CPU directly: drawing through the rasterizer is much slower and holds far more
/// memory. Variables the user set stand. Returns the names of those it set, which are the host's
/// own business and not for the programs it starts.
std::vector<std::string> draw_on_cpu_without_gpu();

/// Whether the web view paints the page on the CPU, as set by draw_on_cpu_without_gpu or by the
/// user. The page is told, since some of its drawing costs far more there.
bool page_painted_on_cpu();

}  // namespace corvane::platform
