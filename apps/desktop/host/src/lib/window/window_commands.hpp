#pragma once
// The window shell's own commands the page may call over the bridge ("shell:..." names): the
// five HTTP client steps, the file and folder picker, maximising, the light or dark look and desktop
// notifications. They
// form the second command table; the dispatcher refuses any other "shell:" name.
#include <span>
#include <vector>

#include "lib/bridge/command_table.hpp"
#include "lib/net/http_client.hpp"
#include "platform/window.hpp"

namespace corvane::window {

class WindowCommands {
public:
    explicit WindowCommands(net::HttpClient& http);
    WindowCommands(const WindowCommands&) = delete;
    WindowCommands& operator=(const WindowCommands&) = delete;

    /// The window for the picker and maximising; without one they are refused. UI thread only.
    void attach_window(platform::WindowShell* window) { window_ = window; }

    /// The table, its bodies bound to this object (which must outlive the dispatcher using it).
    std::span<const bridge::CommandEntry> table() const { return table_; }

private:
    net::HttpClient& http_;
    platform::WindowShell* window_ = nullptr;
    std::vector<bridge::CommandEntry> table_;
};

}  // namespace corvane::window
