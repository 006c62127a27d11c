/*
 * Decides whether a URL may be requested by comparing its parsed parts instead of its raw text.
 * Plain http to loopback passes at once; everything else must share the service origin's scheme
 * and port and sit on its host or below it. A URL or origin that does not parse is refused.
 */
#include "lib/net/url_scope.hpp"

#include "lib/net/url.hpp"

namespace corvane::net {
namespace {

bool is_loopback_host(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

}  // namespace

bool url_in_scope(const std::string& url, const std::string& service_origin) {
    auto target = parse_url(url);
    if (!target) return false;
    if (target->scheme == "http" && is_loopback_host(target->host)) return true;

    auto service = parse_url(service_origin);
    // parse_url fills in default ports, so a target that spells out ":443" still matches an https
    // origin that leaves it off.
    if (!service || target->scheme != service->scheme || target->port != service->port) return false;
    const std::string& domain = service->host;
    if (target->host == domain) return true;
    // A subdomain ends in "." + domain; "vantorix.example.evil.example" does not.
    return target->host.size() > domain.size() + 1 && target->host.ends_with("." + domain);
}

std::string scope_refusal(const std::string& url) { return "url not allowed on the configured scope: " + url; }

}  // namespace corvane::net
