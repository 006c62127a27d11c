#include "lib/net/url_scope.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace corvane::net {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Result<std::string> get_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return fail("url part missing");
    std::unique_ptr<char, CurlTextDeleter> text(raw);
    return std::string(text.get());
}

bool is_loopback_host(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

}  // namespace

// The same parser the HTTP client uses, so the host checked here is the host connected to.
Result<UrlParts> parse_url(const std::string& url) {
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle) return fail("out of memory");
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return fail("invalid url: " + url);
    }
    UrlParts parts;
    parts.scheme = lower(CORVANE_TRY(get_part(handle.get(), CURLUPART_SCHEME, 0)));
    parts.host = lower(CORVANE_TRY(get_part(handle.get(), CURLUPART_HOST, 0)));
    auto port = get_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (port.ok()) parts.port = std::atoi(port->c_str());
    return parts;
}

bool url_in_scope(const std::string& url, const std::string& service_origin) {
    auto target = parse_url(url);
    if (!target) return false;
    if (target->scheme == "http" && is_loopback_host(target->host)) return true;

    auto service = parse_url(service_origin);
    if (!service || target->scheme != service->scheme || target->port != service->port) return false;
    const std::string& domain = service->host;
    if (target->host == domain) return true;
    // A subdomain ends in "." + domain; "vantorix.example.evil.example" does not.
    return target->host.size() > domain.size() + 1 && target->host.ends_with("." + domain);
}

std::string scope_refusal(const std::string& url) { return "url not allowed on the configured scope: " + url; }

}  // namespace corvane::net
