#include "platform/software_drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace corvane::platform {
namespace {

struct Case {
    const char* name;
    const char* user_gsk;     // GSK_RENDERER as the user set it, or null
    const char* user_webkit;  // WEBKIT_SKIA_ENABLE_CPU_RENDERING as the user set it, or null
    // The names the function reports as set by itself, in order; a variable the user had already
    // set is left out.
    std::vector<std::string> set;
    std::string gsk_after;
    std::string webkit_after;
};

void put(const char* name, const char* value) {
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

// Gives an unset variable a visible text, since a std::string cannot be built from null.
std::string read(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

TEST(SoftwareDrawing, ForcedSoftwareDrawsOnTheCpuAndTheUsersOwnSettingsStand) {
    const Case cases[] = {
        {"nothing set",
         nullptr,
         nullptr,
         {"GSK_RENDERER", "WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE"},
         "cairo",
         "1"},
        {"renderer chosen by the user",
         "ngl",
         nullptr,
         {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE"},
         "ngl",
         "1"},
        {"GPU painting asked for", nullptr, "0", {"GSK_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}, "cairo", "0"},
    };
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    for (const auto& c : cases) {
        put("GSK_RENDERER", c.user_gsk);
        put("WEBKIT_SKIA_ENABLE_CPU_RENDERING", c.user_webkit);
        ::unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
        EXPECT_EQ(draw_on_cpu_without_gpu(), c.set) << c.name;
        EXPECT_EQ(read("GSK_RENDERER"), c.gsk_after) << c.name;
        EXPECT_EQ(read("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), c.webkit_after) << c.name;
        EXPECT_EQ(page_painted_on_cpu(), c.webkit_after == "1") << c.name;
    }
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
    ::unsetenv("GSK_RENDERER");
    ::unsetenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
    ::unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
}

}  // namespace
}  // namespace corvane::platform
