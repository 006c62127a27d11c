#pragma once
// Which URLs the page's fetch over the bridge may reach: https on the service origin's host and
// its subdomains, and plain http to loopback on any port.
#include <string>

namespace corvane::net {

/// True when the URL is inside the scope for the given service origin.
bool url_in_scope(const std::string& url, const std::string& service_origin);

/// "url not allowed on the configured scope: " + url
std::string scope_refusal(const std::string& url);
/// The code of a request the scope refuses.
inline constexpr const char* kUrlNotAllowed = "URL_NOT_ALLOWED";

}  // namespace corvane::net
