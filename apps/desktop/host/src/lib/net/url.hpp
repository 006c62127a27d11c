#pragma once
// URLs as the HTTP client reads them: one parser (curl's URL API) for the scope check, the access
// policy and redirects, so the host a check looks at is the host a request connects to.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::net {

struct Url {
    std::string scheme;  ///< lower case
    std::string host;    ///< lower case; IPv6 in brackets
    int port = 0;        ///< explicit, or the scheme's default; 0 when the scheme has none
    /// "scheme://host[:port]", the port only when it is not the scheme's default.
    std::string origin;
};

/// Parses an absolute URL with a host; fails on anything the HTTP client could not request.
Result<Url> parse_url(const std::string& url);

/// The URL's origin, or "" when it has no host.
std::string origin_of(const std::string& url);

/// Resolves a reference (a Location value) against the URL it came from; the reference itself
/// when it cannot be resolved.
std::string resolve_url(const std::string& base, const std::string& reference);

}  // namespace corvane::net
