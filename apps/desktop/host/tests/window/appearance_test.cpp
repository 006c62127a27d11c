// Light or dark from what the desktop says, and what the page's choice makes of it.
#include "lib/window/appearance.hpp"

#include <gtest/gtest.h>

namespace corvane::window {
namespace {

// A row lists the portal's value (nullopt when there is no portal), then GTK's prefer-dark flag,
// then the theme name; name is printed when the row fails.
struct DesktopCase {
    const char* name;
    DesktopAppearance desktop;
    ColorScheme expected;
};

TEST(Appearance, TheDesktopsSchemeFromThePortalThenGtk) {
    // A portal value of 1 or 2 decides alone, so 2 gives Light although the GTK flag and the theme
    // both say dark. With 0 the theme name still counts. That name is dark by its ending, after
    // '-' or ':' and in either letter case, so "Darkness-blue" stays Light.
    const DesktopCase cases[] = {
        {"portal without preference, light theme", {0u, false, "Adwaita"}, ColorScheme::Light},
        {"portal without preference, dark theme", {0u, false, "Adwaita-dark"}, ColorScheme::Dark},
        {"portal prefers dark", {1u, false, "Adwaita"}, ColorScheme::Dark},
        {"portal prefers light over a dark GTK", {2u, true, "Adwaita-dark"}, ColorScheme::Light},
        {"portal with an unknown value", {7u, false, "Adwaita"}, ColorScheme::Light},
        {"no portal, nothing set", {std::nullopt, false, "Adwaita"}, ColorScheme::Light},
        {"no portal, GTK prefers dark", {std::nullopt, true, "Adwaita"}, ColorScheme::Dark},
        {"no portal, a -Dark theme", {std::nullopt, false, "Yaru-Dark"}, ColorScheme::Dark},
        {"no portal, GTK_THEME with its dark variant", {std::nullopt, false, "Adwaita:dark"}, ColorScheme::Dark},
        {"no portal, dark only inside the name", {std::nullopt, false, "Darkness-blue"}, ColorScheme::Light},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_scheme(c.desktop), c.expected) << c.name;
}

TEST(Appearance, ThePagesChoiceOverridesTheDesktop) {
    struct Case {
        const char* text;
        ColorScheme on_light, on_dark;
    };
    const Case cases[] = {
        {"system", ColorScheme::Light, ColorScheme::Dark},
        {"light", ColorScheme::Light, ColorScheme::Light},
        {"dark", ColorScheme::Dark, ColorScheme::Dark},
    };
    for (const auto& c : cases) {
        auto choice = parse_appearance_choice(c.text);
        ASSERT_TRUE(choice) << c.text;
        EXPECT_EQ(effective_scheme(*choice, ColorScheme::Light), c.on_light) << c.text;
        EXPECT_EQ(effective_scheme(*choice, ColorScheme::Dark), c.on_dark) << c.text;
    }
    // Matching is exact. Empty text, another letter case and an unknown word give no choice at all
    // instead of falling back to the system one.
    for (const char* text : {"", "Dark", "auto"}) EXPECT_FALSE(parse_appearance_choice(text)) << text;
}

TEST(Appearance, ALightWindowOnADarkThemeUsesItsLightSibling) {
    // The dark ending is cut off in either letter case, and a name without one comes back
    // unchanged.
    EXPECT_EQ(gtk_theme_for(ColorScheme::Light, "Adwaita-dark"), "Adwaita");
    EXPECT_EQ(gtk_theme_for(ColorScheme::Light, "Yaru-Dark"), "Yaru");
    EXPECT_EQ(gtk_theme_for(ColorScheme::Light, "Adwaita"), "Adwaita");
    EXPECT_EQ(gtk_theme_for(ColorScheme::Dark, "Adwaita-dark"), "Adwaita-dark");
    // Dark does not make up a "-dark" name: the theme stays "Adwaita".
    EXPECT_EQ(gtk_theme_for(ColorScheme::Dark, "Adwaita"), "Adwaita");
}

}  // namespace
}  // namespace corvane::window
