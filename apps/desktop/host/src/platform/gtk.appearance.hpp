#pragma once
// The window's light or dark look on GTK: the desktop's preference (the portal, else GTK's own
// settings), overridden by the page's choice, applied to GTK's settings. WebKit takes the page's
// prefers-color-scheme from those settings, and the window frame and the file pickers follow them.
#include <functional>
#include <memory>
#include <optional>

#include "lib/window/appearance.hpp"
#include "platform/color_scheme_portal.hpp"
#include "platform/gtk.object.hpp"

typedef struct _GtkSettings GtkSettings;

namespace corvane::platform {

class WindowAppearance {
public:
    /// Applies the desktop's scheme at once; `changed` hears each later change of the scheme.
    /// UI thread only, after GTK is initialised.
    explicit WindowAppearance(std::function<void(window::ColorScheme)> changed);
    WindowAppearance(const WindowAppearance&) = delete;
    WindowAppearance& operator=(const WindowAppearance&) = delete;

    window::ColorScheme scheme() const { return scheme_; }
    /// Follows the desktop again, or holds one scheme; returns the scheme now shown.
    window::ColorScheme choose(window::AppearanceChoice choice);

private:
    void apply();
    static void on_theme_name(GtkSettings*, void*, void* data);

    std::function<void(window::ColorScheme)> changed_;
    GtkSettings* settings_;
    window::DesktopAppearance desktop_;
    window::AppearanceChoice choice_ = window::AppearanceChoice::System;
    window::ColorScheme scheme_ = window::ColorScheme::Light;
    // GTK_THEME replaces whatever theme the settings name, so there is no name to swap then.
    bool theme_from_environment_ = false;
    bool writing_ = false;
    std::optional<ScopedSignal> theme_watch_;
    std::unique_ptr<ColorSchemePortal> portal_;
};

}  // namespace corvane::platform
