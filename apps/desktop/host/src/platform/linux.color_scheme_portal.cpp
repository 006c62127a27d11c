#include <gio/gio.h>

#include "platform/color_scheme_portal.hpp"

namespace corvane::platform {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// The window waits for this answer before its first frame; a hung bus must not hold it long.
constexpr int kReadTimeoutMs = 500;

// The value arrives wrapped once (ReadOne, the signal) or twice (the older Read).
std::optional<std::uint32_t> unwrap(GVariant* value) {
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<std::uint32_t> scheme;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
    g_variant_unref(inner);
    return scheme;
}

// Not started on demand: a session without a portal answers at once instead of after a time-out.
std::optional<std::uint32_t> call_read(GDBusConnection* bus, const char* method) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, kSettings, method,
                                                  g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs, nullptr, &error);
    if (!reply) {
        g_error_free(error);
        return std::nullopt;
    }
    GVariant* value = g_variant_get_child_value(reply, 0);
    auto scheme = unwrap(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return scheme;
}

// ReadOne came with the portal's second version; older ones have only Read.
std::optional<std::uint32_t> read_scheme(GDBusConnection* bus) {
    if (auto scheme = call_read(bus, "ReadOne")) return scheme;
    return call_read(bus, "Read");
}

}  // namespace

ColorSchemePortal::ColorSchemePortal(Listener changed) : changed_(std::move(changed)) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus_) return;
    subscription_ =
        g_dbus_connection_signal_subscribe(bus_, kPortalName, kSettings, "SettingChanged", kPortalPath, kNamespace,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, this, nullptr);
    value_ = read_scheme(bus_);
    // Asks the bus to start a portal that is not running yet, and reads it once it is there.
    watch_ = g_bus_watch_name_on_connection(bus_, kPortalName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START, on_portal_appeared,
                                            nullptr, this, nullptr);
}

ColorSchemePortal::~ColorSchemePortal() {
    if (!bus_) return;
    if (watch_) g_bus_unwatch_name(watch_);
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

void ColorSchemePortal::update(std::optional<std::uint32_t> value) {
    if (value == value_) return;
    value_ = value;
    changed_(value_);
}

void ColorSchemePortal::on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                           GVariant* parameters, void* data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
    if (g_strcmp0(key, kKey) == 0) static_cast<ColorSchemePortal*>(data)->update(unwrap(value));
    g_variant_unref(value);
}

void ColorSchemePortal::on_portal_appeared(GDBusConnection* bus, const char*, const char*, void* data) {
    static_cast<ColorSchemePortal*>(data)->update(read_scheme(bus));
}

}  // namespace corvane::platform
