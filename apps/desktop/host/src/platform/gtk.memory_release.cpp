#include "platform/gtk.memory_release.hpp"

#include "platform/memory_tuning.hpp"

namespace corvane::platform {

namespace {

// A second without a repaint: a streaming reply or an animation repaints far more often.
constexpr guint kQuietMs = 1000;
constexpr gint64 kQuietUs = gint64{kQuietMs} * 1000;

}  // namespace

MemoryReleaseWhenIdle::MemoryReleaseWhenIdle(GtkWidget* widget) {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
        painted_.emplace(clock, "after-paint", G_CALLBACK(&MemoryReleaseWhenIdle::on_after_paint), this);
    }
}

MemoryReleaseWhenIdle::~MemoryReleaseWhenIdle() {
    painted_.reset();
    if (check_) g_source_remove(check_);
}

void MemoryReleaseWhenIdle::on_after_paint(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<MemoryReleaseWhenIdle*>(data);
    // Cheap on every frame: one timer runs while paints go on and looks at the time of the last.
    self->last_paint_us_ = g_get_monotonic_time();
    if (!self->check_) self->check_ = g_timeout_add(kQuietMs, &MemoryReleaseWhenIdle::on_check, self);
}

gboolean MemoryReleaseWhenIdle::on_check(gpointer data) {
    auto* self = static_cast<MemoryReleaseWhenIdle*>(data);
    if (g_get_monotonic_time() - self->last_paint_us_ < kQuietUs) return G_SOURCE_CONTINUE;
    self->check_ = 0;
    release_free_memory();
    return G_SOURCE_REMOVE;
}

}  // namespace corvane::platform
