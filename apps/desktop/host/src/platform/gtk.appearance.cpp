/*
 * Merges the desktop's theme, its portal value and the page's choice into one color scheme and
 * writes that to GTK's settings. Portal changes, outside theme switches and choose() each update
 * their own input, then run apply(), which recomputes everything from the stored state. The
 * desktop's values stay apart from what is written, so a choice can later be undone.
 */
#include "platform/gtk.appearance.hpp"

#include <gtk/gtk.h>

#include <string>

#include "lib/core/environment.hpp"

namespace corvane::platform {
namespace {

std::string theme_name(GtkSettings* settings) {
    char* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    std::string text = name ? name : "";
    g_free(name);
    return text;
}

}  // namespace

WindowAppearance::WindowAppearance(std::function<void(window::ColorScheme)> changed)
    : settings_(gtk_settings_get_default()) {
    // The desktop's own values, read before this window writes its choice over them.
    gboolean prefers_dark = FALSE;
    g_object_get(settings_, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
    desktop_.gtk_prefers_dark = prefers_dark;
    const std::string environment_theme = environment_text("GTK_THEME");
    theme_from_environment_ = !environment_theme.empty();
    desktop_.gtk_theme = theme_from_environment_ ? environment_theme : theme_name(settings_);
    theme_watch_.emplace(settings_, "notify::gtk-theme-name", G_CALLBACK(&WindowAppearance::on_theme_name), this);
    portal_ = std::make_unique<ColorSchemePortal>([this](std::optional<std::uint32_t> value) {
        desktop_.portal = value;
        apply();
    });
    desktop_.portal = portal_->value();
    apply();
    // Stored last, so the first apply() stays silent even when it turns scheme_ from Light to
    // Dark.
    changed_ = std::move(changed);
}

// When the scheme differs, changed_ runs before this returns.
window::ColorScheme WindowAppearance::choose(window::AppearanceChoice choice) {
    choice_ = choice;
    apply();
    return scheme_;
}

void WindowAppearance::apply() {
    const window::ColorScheme scheme = window::effective_scheme(choice_, window::desktop_scheme(desktop_));
    // g_object_set emits notify synchronously, so on_theme_name runs inside this call; without the
    // flag it would record our own theme as the desktop's and re-enter apply().
    writing_ = true;
    g_object_set(settings_, "gtk-application-prefer-dark-theme", scheme == window::ColorScheme::Dark, nullptr);
    if (!theme_from_environment_) {
        const std::string wanted = window::gtk_theme_for(scheme, desktop_.gtk_theme);
        if (wanted != theme_name(settings_)) g_object_set(settings_, "gtk-theme-name", wanted.c_str(), nullptr);
    }
    writing_ = false;
    // Checked only after the settings are written, since a new desktop theme can need another name
    // under an unchanged scheme.
    if (scheme == scheme_) return;
    scheme_ = scheme;
    if (changed_) changed_(scheme_);
}

// A theme the desktop switched to while the app runs (not one this window set).
void WindowAppearance::on_theme_name(GtkSettings* settings, void*, void* data) {
    auto* self = static_cast<WindowAppearance*>(data);
    if (self->writing_) return;
    self->desktop_.gtk_theme = theme_name(settings);
    self->apply();
}

}  // namespace corvane::platform
