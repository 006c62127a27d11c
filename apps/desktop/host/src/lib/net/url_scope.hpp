#pragma once
// Which URLs the page's fetch over the bridge may reach: https on the service origin's host and
// its subdomains, and plain http to loopback on any port.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::net {

/// The parts of a URL the scope looks at, as the HTTP client itself reads them.
struct UrlParts {
    std::string scheme;  ///< lower case
    std::string host;    ///< lower case; IPv6 in brackets
    int port = 0;        ///< explicit, or the scheme's default
};

/// Parses an absolute URL; fails on anything the HTTP client could not request.
Result<UrlParts> parse_url(const std::string& url);

/// True when the URL is inside the scope for the given service origin.
bool url_in_scope(const std::string& url, const std::string& service_origin);

/// "url not allowed on the configured scope: " + url
std::string scope_refusal(const std::string& url);

}  // namespace corvane::net
