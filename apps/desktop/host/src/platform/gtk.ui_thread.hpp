#pragma once
// Only the UI thread may touch GTK, WebKit and JSC objects, their last release included: one freed
// on a worker once corrupted WebKit's string tables. Debug builds check it where work comes back
// from other threads.
#include <glib.h>

#include <cassert>

namespace corvane::platform {

inline void assert_ui_thread() {
    // The UI thread owns the default main context while the application runs.
    assert(g_main_context_is_owner(g_main_context_default()) && "GTK/WebKit/JSC touched off the UI thread");
}

}  // namespace corvane::platform
