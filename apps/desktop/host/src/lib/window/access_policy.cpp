/*
 * Reduces URLs to their origins and compares them with a list fixed at construction, so a URL's
 * path and query play no part. Bridge access and navigation share that one test.
 */
#include "lib/window/access_policy.hpp"

#include <algorithm>

#include "lib/net/url.hpp"

namespace corvane::window {

AccessPolicy::AccessPolicy(const std::vector<std::string>& trusted_origins) {
    for (const auto& origin : trusted_origins) trusted_origins_.push_back(net::origin_of(origin));
}

bool AccessPolicy::trusted(const std::string& url) const {
    // An empty origin is refused, even if a configured entry also reduced to an empty string.
    std::string origin = net::origin_of(url);
    return !origin.empty() &&
           std::find(trusted_origins_.begin(), trusted_origins_.end(), origin) != trusted_origins_.end();
}

bool AccessPolicy::bridge_allowed(const std::string& page_url) const { return trusted(page_url); }

platform::NavigationVerdict AccessPolicy::decide_navigation(const std::string& url, bool user_gesture) const {
    using platform::NavigationVerdict;
    if (url == "about:blank" || url == "about:srcdoc" || trusted(url)) return NavigationVerdict::Allow;
    auto parsed = net::parse_url(url);
    const bool web = parsed && (parsed->scheme == "http" || parsed->scheme == "https");
    // Without a user gesture a web link falls through to Refuse.
    if (web && user_gesture) return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

}  // namespace corvane::window
