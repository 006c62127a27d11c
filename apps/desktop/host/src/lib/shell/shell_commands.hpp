#pragma once
// The window shell's own operations the page may call over the bridge ("shell:..." names): the
// five HTTP client steps, the file and folder picker, app information and maximising. Any other
// shell operation is refused by the access policy.
#include <functional>
#include <string>
#include <string_view>

#include "lib/bridge/dispatcher.hpp"
#include "lib/core/json.hpp"
#include "lib/net/http_client.hpp"
#include "platform/window.hpp"

namespace corvane::shell {

/// "Command " + name + " not allowed by ACL"
std::string acl_refusal(const std::string& name);

class ShellOperations {
public:
    using Poster = bridge::Dispatcher::Poster;
    using ReplyFn = bridge::Dispatcher::ReplyFn;

    /// Replies go through `post` (the UI thread in the app).
    ShellOperations(net::HttpClient& http, Poster post);

    static bool is_shell_operation(std::string_view name) { return name.starts_with("shell:"); }

    /// The window for the picker; without one the picker is refused.
    void attach_window(platform::ShellWindow* window) { window_ = window; }

    /// Called on the UI thread; `reply` is called exactly once, through the poster.
    void call(const std::string& name, const Json& args, ReplyFn reply);

private:
    void http_open(const std::string& name, const Json& args, ReplyFn reply);
    void http_send(const std::string& name, const Json& args, ReplyFn reply);
    void http_read(const std::string& name, const Json& args, ReplyFn reply);
    void pick_path(const std::string& name, const Json& args, ReplyFn reply);

    net::HttpClient& http_;
    Poster post_;
    platform::ShellWindow* window_ = nullptr;
};

}  // namespace corvane::shell
