// The URL scope check: any pair of texts, with the properties the page bridge relies on.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>

#include "fuzz_support.hpp"
#include "lib/net/url.hpp"
#include "lib/net/url_scope.hpp"

using namespace corvane;

namespace {

bool has_upper(const std::string& text) {
    for (unsigned char c : text)
        if (std::isupper(c)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string origin = input.ConsumeRandomLengthString(256);
    const std::string reference = input.ConsumeRandomLengthString(128);
    const std::string url = input.ConsumeRemainingBytesAsString();

    const bool in_scope = net::url_in_scope(url, origin);
    auto parsed = net::parse_url(url);
    if (parsed) {
        FUZZ_CHECK(!has_upper(parsed->scheme) && !has_upper(parsed->host));
        FUZZ_CHECK(parsed->port >= 0 && parsed->port <= 65535);
        // A URL of the service origin itself is always allowed.
        FUZZ_CHECK(net::url_in_scope(url, url));
        // The origin names the same place, and is in scope exactly when the URL is. Not for a
        // percent-encoded host: curl writes out IPv4 shorthand ("127.1") only when it reads the
        // host plain, so "127%2e1" and its origin "127.1" name one address in two spellings.
        if (url.find('%') == std::string::npos) {
            auto again = net::parse_url(parsed->origin);
            FUZZ_CHECK(again && again->scheme == parsed->scheme && again->host == parsed->host &&
                       again->port == parsed->port && again->origin == parsed->origin);
            FUZZ_CHECK(net::url_in_scope(parsed->origin, origin) == in_scope);
        }
    }
    // A redirect's Location resolves to something the scope check can judge again.
    const std::string hop = net::resolve_url(url, reference);
    (void)net::url_in_scope(hop, origin);
    if (!in_scope) return 0;
    FUZZ_CHECK(parsed.ok());
    if (parsed->scheme == "http" && (parsed->host == "127.0.0.1" || parsed->host == "localhost")) return 0;
    auto service = net::parse_url(origin);
    FUZZ_CHECK(service.ok());
    FUZZ_CHECK(parsed->scheme == service->scheme && parsed->port == service->port);
    // The host is the service host or ends in "." + it; nothing may hide another host before it.
    const std::string& host = parsed->host;
    FUZZ_CHECK(host == service->host || (host.size() > service->host.size() + 1 &&
                                         host.ends_with("." + service->host)));
    FUZZ_CHECK(host.find_first_of("/@?#\\") == std::string::npos);
    return 0;
}
