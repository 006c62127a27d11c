#pragma once
// Desktop notifications of the running application (GNotification): the system shows them under
// the application's id; clicking one runs `on_click` with its tag on the UI thread.
#include <functional>
#include <string>

typedef struct _GApplication GApplication;
typedef struct _GSimpleAction GSimpleAction;

namespace corvane::platform {

class DesktopNotifications {
public:
    /// Adds the click action to `application`, which must stay registered while this lives.
    DesktopNotifications(GApplication* application, std::function<void(const std::string& tag)> on_click);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    /// Shows a notification; a later one with the same tag replaces it.
    void send(const std::string& title, const std::string& body, const std::string& tag);

private:
    GApplication* application_;
    GSimpleAction* action_;
    unsigned long handler_;
    std::function<void(const std::string&)> on_click_;
};

}  // namespace corvane::platform
