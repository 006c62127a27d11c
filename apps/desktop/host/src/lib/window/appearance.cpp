/*
 * Works out the light or dark look with pure functions and no shared state. The desktop's signals
 * are weighed into one scheme, the page's parsed choice can override it, and the GTK theme name is
 * then fitted to the outcome.
 */
#include "lib/window/appearance.hpp"

#include <algorithm>
#include <cctype>

namespace corvane::window {
namespace {

constexpr std::uint32_t kPortalPrefersDark = 1;
constexpr std::uint32_t kPortalPrefersLight = 2;

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // Without this check the iterator below would start before the beginning of the text.
    if (text.size() < suffix.size()) return false;
    return std::equal(
        suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()), [](char a, char b) {
            // The casts are needed because std::tolower is undefined for negative char values,
            // which the bytes of a non-ASCII name can be.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

}  // namespace

ColorScheme desktop_scheme(const DesktopAppearance& desktop) {
    // "No preference" (0) leaves the decision to the older GTK signals, as an unknown value does.
    if (desktop.portal == kPortalPrefersDark) return ColorScheme::Dark;
    if (desktop.portal == kPortalPrefersLight) return ColorScheme::Light;
    // Reached when the portal is absent, 0 or unknown. A dark theme name is enough here even when
    // gtk_prefers_dark is false.
    if (desktop.gtk_prefers_dark || is_dark_theme_name(desktop.gtk_theme)) return ColorScheme::Dark;
    return ColorScheme::Light;
}

std::optional<AppearanceChoice> parse_appearance_choice(std::string_view text) {
    if (text == "system") return AppearanceChoice::System;
    if (text == "light") return AppearanceChoice::Light;
    if (text == "dark") return AppearanceChoice::Dark;
    return std::nullopt;
}

ColorScheme effective_scheme(AppearanceChoice choice, ColorScheme desktop) {
    switch (choice) {
        case AppearanceChoice::Light:
            return ColorScheme::Light;
        case AppearanceChoice::Dark:
            return ColorScheme::Dark;
        case AppearanceChoice::System:
            break;
    }
    return desktop;
}

std::string_view scheme_name(ColorScheme scheme) { return scheme == ColorScheme::Dark ? "dark" : "light"; }

bool is_dark_theme_name(std::string_view theme) {
    return ends_with_ignoring_case(theme, "-dark") || ends_with_ignoring_case(theme, ":dark");
}

std::string gtk_theme_for(ColorScheme scheme, std::string_view desktop_theme) {
    if (scheme == ColorScheme::Light && is_dark_theme_name(desktop_theme)) {
        // Both dark suffixes are five characters long, so one length strips either: "Adwaita-dark"
        // and "Adwaita:dark" both become "Adwaita".
        desktop_theme.remove_suffix(std::string_view("-dark").size());
    }
    return std::string(desktop_theme);
}

}  // namespace corvane::window
