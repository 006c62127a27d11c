/*
 * Decides by origin which pages may use the bridge and where a navigation may go. Configured
 * origins and the URLs asked about both pass through origin_of, so they are compared in one normal
 * form.
 */
#include "lib/shell/access_policy.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace corvane::shell {
namespace {

std::string part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    // Curl reports no port when it equals the scheme's default, so https with port 443 gives the
    // same origin as https with none.
    if (curl_url_get(url, which, &raw, CURLU_NO_DEFAULT_PORT) != CURLUE_OK) return {};
    std::string text(raw);
    curl_free(raw);
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::string origin_of(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return {};
    }
    std::string host = lower(part(handle.get(), CURLUPART_HOST));
    if (host.empty()) return {};
    std::string origin = lower(part(handle.get(), CURLUPART_SCHEME)) + "://" + host;
    std::string port = part(handle.get(), CURLUPART_PORT);
    return port.empty() ? origin : origin + ":" + port;
}

AccessPolicy::AccessPolicy(std::vector<std::string> trusted_origins) {
    for (const auto& origin : trusted_origins) trusted_origins_.push_back(origin_of(origin));
}

bool AccessPolicy::trusted(const std::string& url) const {
    std::string origin = origin_of(url);
    // A configured origin that cannot be parsed is stored as an empty string; without the empty
    // check, any unparsable URL would match it.
    return !origin.empty() &&
           std::find(trusted_origins_.begin(), trusted_origins_.end(), origin) != trusted_origins_.end();
}

bool AccessPolicy::bridge_allowed(const std::string& page_url) const { return trusted(page_url); }

platform::NavigationVerdict AccessPolicy::decide_navigation(const std::string& url, bool user_gesture) const {
    using platform::NavigationVerdict;
    if (url == "about:blank" || url == "about:srcdoc" || trusted(url)) return NavigationVerdict::Allow;
    std::string scheme = lower(url.substr(0, url.find(':')));
    // Web pages outside the trusted origins never load in the window: a user's click sends them to
    // the outside, a navigation without a gesture is refused.
    if ((scheme == "http" || scheme == "https") && user_gesture) return NavigationVerdict::OpenExternally;
    return NavigationVerdict::Refuse;
}

}  // namespace corvane::shell
