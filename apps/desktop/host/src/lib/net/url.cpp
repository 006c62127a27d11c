/*
 * Splits and joins URLs through curl's URL API, copying each part out of curl's memory into a
 * string. parse_url builds the lower-cased parts and the origin, and origin_of keeps just that
 * origin. resolve_url loads two URLs into one handle, so that the second is read relative to the
 * first. Only parse_url reports an error; the other two fall back to a plain string.
 */
#include "lib/net/url.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace corvane::net {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::string lower(std::string text) {
    // Each byte is taken as unsigned char because std::tolower is undefined for the negative
    // values a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The part as text, or "" when the URL has none.
std::string get_part(CURLU* url, CURLUPart part, unsigned flags) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlTextDeleter> text(raw);
    return text ? std::string(text.get()) : std::string();
}

int to_port(const std::string& text) {
    int port = 0;
    // Empty, non-numeric or overflowing text leaves port untouched, so the result is 0.
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port;
}

}  // namespace

Result<Url> parse_url(const std::string& url) {
    UrlHandle handle(curl_url());
    if (!handle) return fail("out of memory");
    // The flag also admits schemes curl has no support for, so a caller has to check the scheme
    // itself, as url_in_scope does.
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return fail("invalid url: " + url);
    }
    Url parts;
    parts.scheme = lower(get_part(handle.get(), CURLUPART_SCHEME, 0));
    parts.host = lower(get_part(handle.get(), CURLUPART_HOST, 0));
    if (parts.scheme.empty() || parts.host.empty()) return fail("invalid url: " + url);
    parts.port = to_port(get_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT));
    // Asked this way, curl leaves out a port equal to the default: ":443" on https gives port 443
    // above but an origin without it, while ":8443" appears in both.
    std::string explicit_port = get_part(handle.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
    parts.origin = parts.scheme + "://" + parts.host + (explicit_port.empty() ? "" : ":" + explicit_port);
    return parts;
}

std::string origin_of(const std::string& url) {
    auto parsed = parse_url(url);
    return parsed ? parsed->origin : std::string();
}

std::string resolve_url(const std::string& base, const std::string& reference) {
    UrlHandle handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) {
        return reference;
    }
    std::string resolved = get_part(handle.get(), CURLUPART_URL, 0);
    return resolved.empty() ? reference : resolved;
}

}  // namespace corvane::net
