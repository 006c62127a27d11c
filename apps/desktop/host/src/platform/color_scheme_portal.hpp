#pragma once
// The desktop's colour-scheme preference as the XDG desktop portal states it (the setting
// org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light), kept current.
#include <cstdint>
#include <functional>
#include <optional>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace corvane::platform {

class ColorSchemePortal {
public:
    using Listener = std::function<void(std::optional<std::uint32_t>)>;

    /// Reads the preference from the session bus now; `changed` then gets every new value, on the
    /// thread that built this (its main context must run). Without a portal the value is nothing
    /// until one starts.
    explicit ColorSchemePortal(Listener changed);
    ~ColorSchemePortal();
    ColorSchemePortal(const ColorSchemePortal&) = delete;
    ColorSchemePortal& operator=(const ColorSchemePortal&) = delete;

    std::optional<std::uint32_t> value() const { return value_; }

private:
    void update(std::optional<std::uint32_t> value);
    static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, void* data);
    static void on_portal_appeared(GDBusConnection*, const char*, const char*, void* data);

    Listener changed_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
    unsigned watch_ = 0;
    std::optional<std::uint32_t> value_;
};

}  // namespace corvane::platform
