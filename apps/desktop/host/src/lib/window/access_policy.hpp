#pragma once
// Who may use the bridge and where the view may go: only pages on a trusted origin (the app
// origin, plus the development server in a development build) reach the bridge, and the view and
// its frames never leave those origins. Links to the web open in the system browser.
#include <string>
#include <vector>

#include "platform/window.hpp"

namespace corvane::window {

class AccessPolicy {
public:
    explicit AccessPolicy(const std::vector<std::string>& trusted_origins);

    bool bridge_allowed(const std::string& page_url) const;
    /// Trusted origins and blank frames load; an http(s) link the user followed opens in the
    /// browser; everything else is refused.
    platform::NavigationVerdict decide_navigation(const std::string& url, bool user_gesture) const;

private:
    bool trusted(const std::string& url) const;
    std::vector<std::string> trusted_origins_;
};

}  // namespace corvane::window
