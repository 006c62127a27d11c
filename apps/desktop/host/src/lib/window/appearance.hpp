#pragma once
// Light or dark: what the desktop prefers, what the page chose, and what the window shows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::window {

enum class ColorScheme { Light, Dark };

/// The page's "外观" setting: follow the desktop, or one scheme whatever the desktop says.
enum class AppearanceChoice { System, Light, Dark };

/// What the desktop tells about its colour scheme, strongest first.
struct DesktopAppearance {
    /// The portal's org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light;
    /// nothing when no portal answers.
    std::optional<std::uint32_t> portal;
    /// GTK's gtk-application-prefer-dark-theme as the desktop set it.
    bool gtk_prefers_dark = false;
    /// The GTK theme's name ("Adwaita-dark", or "Adwaita:dark" from GTK_THEME).
    std::string gtk_theme;
};

/// The portal's answer when it states one; otherwise GTK's setting, then the theme's name.
ColorScheme desktop_scheme(const DesktopAppearance& desktop);

/// "system", "light" or "dark"; nothing for any other text.
std::optional<AppearanceChoice> parse_appearance_choice(std::string_view text);

ColorScheme effective_scheme(AppearanceChoice choice, ColorScheme desktop);

std::string_view scheme_name(ColorScheme scheme);

/// Whether a theme name names a dark variant ("-dark" or ":dark", in any case).
bool is_dark_theme_name(std::string_view theme);

/// The GTK theme the window should use: a dark variant's light sibling when the window must be
/// light, else the desktop's own (GTK's dark preference covers the other way).
std::string gtk_theme_for(ColorScheme scheme, std::string_view desktop_theme);

}  // namespace corvane::window
