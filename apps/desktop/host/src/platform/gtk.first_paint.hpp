#pragma once
// The start-up report behind CORVANE_REPORT_FIRST_PAINT, shared by the app and the start-up
// benchmark's bare window, so that bench/startup/run reads both the same way: a script that posts
// when the first frame after the page's content is on screen, then the page's load timings (when
// the navigation began, epoch ms, and its milestones in ms after it); and the printed lines.
#include <glib.h>
#include <webkit/webkit.h>

#include <cstdio>

namespace corvane::platform {

inline constexpr const char* kFirstPaintHandler = "corvaneFirstPaint";

inline constexpr const char* kFirstPaintScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.corvaneFirstPaint;
  const timings = () => {
    const [nav] = performance.getEntriesByType("navigation");
    const at = (value) => Math.round(value * 10) / 10;
    const marks = nav ? { responseEnd: at(nav.responseEnd), domInteractive: at(nav.domInteractive), domContentLoaded: at(nav.domContentLoadedEventEnd) } : {};
    return JSON.stringify({ origin: performance.timeOrigin, ...marks });
  };
  const report = () => {
    handler.postMessage(Date.now());
    handler.postMessage(timings());
  };
  const afterPaint = () => requestAnimationFrame(() => setTimeout(report, 0));
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", afterPaint);
  else afterPaint();
})();)JS";

/// A start-up stage reached now: "stage-epoch-ms <ms> <stage><detail>".
inline void print_stage(const char* stage, const char* detail = "") {
    std::printf("stage-epoch-ms %.1f %s%s\n", static_cast<double>(g_get_real_time()) / 1000.0, stage, detail);
    std::fflush(stdout);
}

/// One message of the script: the first paint's epoch ms, or the page's timings as JSON.
inline void print_first_paint_message(JSCValue* value) {
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        std::printf("page-timings %s\n", text);
        g_free(text);
    } else {
        std::printf("first-paint-epoch-ms %.0f\n", jsc_value_to_double(value));
    }
    std::fflush(stdout);
}

}  // namespace corvane::platform
