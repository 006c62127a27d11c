#pragma once
// Hands the heap's free memory back to the system once the window has stopped repainting.

#include <gtk/gtk.h>

#include <optional>

#include "platform/gtk.object.hpp"

namespace corvane::platform {

class MemoryReleaseWhenIdle {
public:
    /// Watches `widget`'s frame clock from its first paint on; call once the widget is realized.
    explicit MemoryReleaseWhenIdle(GtkWidget* widget);
    ~MemoryReleaseWhenIdle();
    MemoryReleaseWhenIdle(const MemoryReleaseWhenIdle&) = delete;
    MemoryReleaseWhenIdle& operator=(const MemoryReleaseWhenIdle&) = delete;

private:
    static void on_after_paint(GdkFrameClock*, gpointer self);
    static gboolean on_check(gpointer self);

    std::optional<ScopedSignal> painted_;
    gint64 last_paint_us_ = 0;
    guint check_ = 0;
};

}  // namespace corvane::platform
