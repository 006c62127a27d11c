#include <cstdlib>
#include <filesystem>

#include "lib/core/environment.hpp"

#include "platform/software_drawing.hpp"

namespace corvane::platform {

namespace {

// Mesa's switch for software rendering, or no render node the web view's processes could use:
// then every OpenGL context is the software rasterizer.
bool only_software_opengl() {
    if (environment_switch("LIBGL_ALWAYS_SOFTWARE")) return true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> draw_on_cpu_without_gpu() {
    std::vector<std::string> set;
    if (!only_software_opengl()) return set;
    // GTK's cairo renderer for the window, WebKit's CPU painting for the page, and no compositing
    // of the page's layers: composited through the software rasterizer, every frame that shows a
    // change (a streaming reply) costs several times what painting just the change does.
    for (auto [name, value] : {std::pair{"GSK_RENDERER", "cairo"}, std::pair{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
                               std::pair{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}) {
        if (!environment_text(name).empty()) continue;
        ::setenv(name, value, 1);
        set.emplace_back(name);
    }
    return set;
}

bool page_painted_on_cpu() { return environment_switch("WEBKIT_SKIA_ENABLE_CPU_RENDERING"); }

}  // namespace corvane::platform
