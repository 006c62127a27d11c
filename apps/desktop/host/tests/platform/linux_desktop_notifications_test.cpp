// A notification reaches the desktop's notification service under the app's id, and clicking it
// comes back to the app: against a private D-Bus and a stand-in notification service on it.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/desktop_notifications.hpp"
#include "platform/process.hpp"
#include "support/private_bus.hpp"

namespace corvane::platform {
namespace {
using namespace std::chrono_literals;
using corvane::testing::pump_until;

// GDBus checks each incoming call against this description before on_call runs, so on_call can
// unpack a Notify with a fixed format string. The eight "in" arguments of Notify line up one for
// one with that format.
constexpr const char* kServiceXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// What one Notify call carried. It holds copies, because the text in the call's parameters lives
// no longer than the parameters themselves.
struct Shown {
    std::string app_name, summary, body, desktop_entry;
    bool has_default_action = false;
};

// Plays the notification service: records each Notify into the vector behind data and answers the
// other methods with fixed values. The object is registered on the test's thread, so GDBus calls
// this from that thread's main context while it is pumped, and the vector needs no lock. Every
// branch must answer the invocation, or the caller would wait until its call times out.
void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
    auto* shown = static_cast<std::vector<Shown>*>(data);
    const std::string name = method;
    if (name == "Notify") {
        const char *app, *icon, *summary, *body;
        guint32 replaces;
        GVariant *actions, *hints;
        gint32 timeout;
        // "&s" borrows the text from parameters, while "@as" and "@a{sv}" hand over references of
        // their own, which is why only actions and hints are released below.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &timeout);
        Shown s{app, summary, body, "", false};
        const char* entry = nullptr;
        // The lookup fails when the hint is missing or is not a string; desktop_entry then stays
        // empty.
        if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) s.desktop_entry = entry;
        gsize count = 0;
        // Only the array is newly allocated; its strings still belong to actions, so they must be
        // read before actions is released, and g_free on the array is enough.
        const char** list = g_variant_get_strv(actions, &count);
        // Actions come as a flat list of key, label, key, label. Stepping by two looks at the keys
        // alone, so a label that reads "default" does not count.
        for (gsize i = 0; i < count; i += 2) s.has_default_action |= std::string(list[i]) == "default";
        g_free(list);
        g_variant_unref(actions);
        g_variant_unref(hints);
        shown->push_back(s);
        // The id is the count after the push, so the first notification gets 1, the id the test
        // later puts into ActionInvoked.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", static_cast<guint32>(shown->size())));
    } else if (name == "GetCapabilities") {
        const char* caps[] = {"actions", "body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "corvane", "1", "1.2"));
    } else {
        // An empty reply, which fits CloseNotification, since it declares no "out" argument.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

TEST(DesktopNotifications, AreShownUnderTheAppIdAndAClickComesBackWithTheTag) {
    corvane::testing::PrivateBus bus;
    const std::string address = bus.address();
    ASSERT_NE(address, "") << bus.error();

    // The stand-in notification service, on a connection of its own.
    GError* error = nullptr;
    // The message bus flag makes the connection introduce itself to the bus and get a unique name;
    // without it, it could not own the service's name below.
    GDBusConnection* service = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    std::vector<Shown> shown;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kServiceXml, nullptr);
    GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    ASSERT_GT(g_dbus_connection_register_object(service, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                                &shown, nullptr, nullptr),
              0u);
    bool owned = false;
    // The object is registered before the name is requested, so whoever sees the name finds the
    // object behind it. The name is granted asynchronously, and the callback sets owned.
    g_bus_own_name_on_connection(
        service, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const char*, gpointer data) { *static_cast<bool*>(data) = true; }, nullptr, &owned,
        nullptr);
    ASSERT_TRUE(pump_until([&] { return owned; }));

    GApplication* app = g_application_new("com.vantorix.corvane", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_register(app, nullptr, &error)) << (error ? error->message : "");
    std::vector<std::string> clicked;
    {
        // The inner scope ends notifications before app is released and while clicked, which its
        // callback writes to, still exists.
        DesktopNotifications notifications(app, [&](const std::string& tag) { clicked.push_back(tag); });
        notifications.send("Corvane 需要你的确认", "rm -rf build", "permission");
        ASSERT_TRUE(pump_until([&] { return !shown.empty(); }));
        EXPECT_EQ(shown[0].summary, "Corvane 需要你的确认");
        EXPECT_EQ(shown[0].body, "rm -rf build");
        EXPECT_EQ(shown[0].desktop_entry, "com.vantorix.corvane");
        EXPECT_TRUE(shown[0].has_default_action);

        // Acts as the user's click on the notification itself: "default" is the key for that, and
        // 1 is the id on_call returned. The signal names no receiver, so it goes to whoever
        // subscribed on the bus.
        g_dbus_connection_emit_signal(service, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", 1u, "default"), nullptr);
        EXPECT_TRUE(pump_until([&] { return !clicked.empty(); }));
        // The signal carries only the id and the action key, so the tag "permission" has to come
        // from what the sending side kept.
        EXPECT_EQ(clicked, std::vector<std::string>{"permission"});
    }
    g_object_unref(app);
    g_dbus_node_info_unref(node);
    g_object_unref(service);
}

}  // namespace
}  // namespace corvane::platform
