// The desktop's colour scheme read from a stand-in desktop portal on a private D-Bus: each value
// the portal can hold, a portal that is missing and starts later, and changes while running.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/color_scheme_portal.hpp"
#include "platform/process.hpp"
#include "support/private_bus.hpp"

namespace corvane::platform {
namespace {
using namespace std::chrono_literals;
using corvane::testing::pump_until;

constexpr const char* kPortalXml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

void answer_read(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 GDBusMethodInvocation* invocation, gpointer data) {
    const char *space, *key;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", key);
        return;
    }
    const std::uint32_t value = *static_cast<std::atomic<std::uint32_t>*>(data);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_uint32(value)));
}

// One private session bus for the suite (the process keeps a single session connection; the bus
// ends with the process), and per test a portal stand-in, not yet on the bus. The stand-in answers
// on a thread of its own: the reader blocks the test's thread while it reads.
class StandInPortal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus_ = new corvane::testing::PrivateBus();
        ASSERT_NE(bus_->address(), "") << bus_->error();
    }

    void SetUp() override {
        ASSERT_NE(bus_->address(), "");
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::promise<bool> ready;
        thread_ = std::thread([this, &ready] {
            g_main_context_push_thread_default(context_);
            service_ = g_dbus_connection_new_for_address_sync(
                bus_->address().c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            node_ = g_dbus_node_info_new_for_xml(kPortalXml, nullptr);
            GDBusInterfaceVTable vtable{answer_read, nullptr, nullptr, {}};
            ready.set_value(service_ && g_dbus_connection_register_object(service_, "/org/freedesktop/portal/desktop",
                                                                          node_->interfaces[0], &vtable, &scheme_,
                                                                          nullptr, nullptr) > 0);
            g_main_loop_run(loop_);
            // Closing the connection takes the name off the bus for the next test.
            if (service_) {
                g_dbus_connection_close_sync(service_, nullptr, nullptr);
                g_object_unref(service_);
            }
            g_dbus_node_info_unref(node_);
            g_main_context_pop_thread_default(context_);
        });
        ASSERT_TRUE(ready.get_future().get());
    }

    void TearDown() override {
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void start_portal(std::uint32_t scheme) {
        scheme_ = scheme;
        g_main_context_invoke(
            context_,
            +[](gpointer data) -> gboolean {
                auto* self = static_cast<StandInPortal*>(data);
                g_bus_own_name_on_connection(
                    self->service_, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                    +[](GDBusConnection*, const char*, gpointer owned) {
                        *static_cast<std::atomic<bool>*>(owned) = true;
                    },
                    nullptr, &self->owned_, nullptr);
                return G_SOURCE_REMOVE;
            },
            this);
        ASSERT_TRUE(pump_until([&] { return owned_.load(); }));
    }

    void change_to(std::uint32_t scheme) {
        scheme_ = scheme;
        g_dbus_connection_emit_signal(
            service_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
            g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(scheme)),
            nullptr);
    }

    // One bus for the suite, left to end with the process.
    static inline corvane::testing::PrivateBus* bus_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    GDBusConnection* service_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    std::atomic<std::uint32_t> scheme_ = 0;
    std::atomic<bool> owned_ = false;
};

TEST_F(StandInPortal, ReadsEachValueAndFollowsItsChanges) {
    start_portal(0);
    std::vector<std::optional<std::uint32_t>> heard;
    ColorSchemePortal portal([&](std::optional<std::uint32_t> value) { heard.push_back(value); });
    EXPECT_EQ(portal.value(), 0u);
    for (std::uint32_t next : {1u, 2u, 0u}) {
        change_to(next);
        ASSERT_TRUE(pump_until([&] { return portal.value() == next; })) << "after a change to " << next;
    }
    EXPECT_EQ(heard, (std::vector<std::optional<std::uint32_t>>{1u, 2u, 0u}));
}

TEST_F(StandInPortal, ReadsTheValueItStartsWith) {
    start_portal(0);
    for (std::uint32_t scheme : {0u, 1u, 2u}) {
        scheme_ = scheme;
        ColorSchemePortal portal([](std::optional<std::uint32_t>) {});
        EXPECT_EQ(portal.value(), scheme);
    }
}

TEST_F(StandInPortal, WithoutAPortalThereIsNoValueUntilOneStarts) {
    std::vector<std::optional<std::uint32_t>> heard;
    ColorSchemePortal portal([&](std::optional<std::uint32_t> value) { heard.push_back(value); });
    EXPECT_EQ(portal.value(), std::nullopt);
    start_portal(1);
    ASSERT_TRUE(pump_until([&] { return portal.value() == 1u; }));
    EXPECT_EQ(heard, (std::vector<std::optional<std::uint32_t>>{1u}));
}

}  // namespace
}  // namespace corvane::platform
