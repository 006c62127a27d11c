/*
 * Sends desktop notifications through the GApplication and turns a click into a callback with the
 * notification's tag. The constructor registers an application action, and each notification names
 * it as its default action with the tag as target, so a click comes back as that action's
 * activation.
 */
#include <gio/gio.h>

#include "platform/desktop_notifications.hpp"

namespace corvane::platform {
namespace {

constexpr const char* kAction = "show-notification";

void on_activate(GSimpleAction*, GVariant* tag, gpointer data) {
    auto* callback = static_cast<std::function<void(const std::string&)>*>(data);
    if (tag && g_variant_is_of_type(tag, G_VARIANT_TYPE_STRING)) (*callback)(g_variant_get_string(tag, nullptr));
}

}  // namespace

DesktopNotifications::DesktopNotifications(GApplication* application,
                                           std::function<void(const std::string& tag)> on_click)
    : application_(application),
      action_(g_simple_action_new(kAction, G_VARIANT_TYPE_STRING)),
      on_click_(std::move(on_click)) {
    // The handler gets the address of the on_click_ member, so this object must not move while the
    // signal is connected.
    handler_ = g_signal_connect(action_, "activate", G_CALLBACK(on_activate), &on_click_);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_));
}

DesktopNotifications::~DesktopNotifications() {
    // Disconnecting comes first: the action may outlive this object if something else holds a
    // reference, and its handler points into this object.
    g_signal_handler_disconnect(action_, handler_);
    g_action_map_remove_action(G_ACTION_MAP(application_), kAction);
    g_object_unref(action_);
}

void DesktopNotifications::send(const std::string& title, const std::string& body, const std::string& tag) {
    GNotification* notification = g_notification_new(title.c_str());
    g_notification_set_body(notification, body.c_str());
    g_notification_set_priority(notification, G_NOTIFICATION_PRIORITY_HIGH);
    // Actions in the application's own map are addressed with the "app." prefix, though they are
    // added under the bare name.
    g_notification_set_default_action_and_target(notification, (std::string("app.") + kAction).c_str(), "s",
                                                 tag.c_str());
    // The id comes from the tag, so a second send with the same tag replaces the first
    // notification.
    g_application_send_notification(application_, ("corvane-" + tag).c_str(), notification);
    g_object_unref(notification);
}

}  // namespace corvane::platform
