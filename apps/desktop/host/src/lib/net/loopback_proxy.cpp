/*
 * Builds no_proxy lists in which every loopback host is present. The user's text is split into
 * trimmed entries only to see which hosts it already names; the text itself is kept as written and
 * the lacking hosts are appended. The other functions take that list from the environment and hand
 * it on as one string, as single hosts, or as a pair of variables.
 */
#include "lib/net/loopback_proxy.hpp"

#include <algorithm>

#include "lib/core/environment.hpp"

namespace corvane::net {
namespace {

// The views point into the caller's text, so that text must outlive them.
std::vector<std::string_view> entries(std::string_view list) {
    std::vector<std::string_view> found;
    // Without a further comma `end` is the list's size, and `start` then passes it and ends the
    // loop. An empty list gives one empty entry, which is dropped.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = std::min(list.find(',', start), list.size());
        std::string_view entry = list.substr(start, end - start);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        if (!entry.empty()) found.push_back(entry);
        start = end + 1;
    }
    return found;
}

}  // namespace

std::string with_loopback_hosts(std::string_view user_list) {
    const auto listed = entries(user_list);
    std::string list(user_list);
    for (const char* host : kLoopbackHosts) {
        if (std::find(listed.begin(), listed.end(), host) != listed.end()) continue;
        if (!list.empty()) list += ',';
        list += host;
    }
    return list;
}

std::string no_proxy_with_loopback() { return with_loopback_hosts(environment_text("no_proxy", "NO_PROXY")); }

std::vector<std::string> no_proxy_hosts_with_loopback() {
    const std::string list = no_proxy_with_loopback();
    std::vector<std::string> hosts;
    for (std::string_view host : entries(list)) hosts.emplace_back(host);
    return hosts;
}

void exempt_loopback_from_proxy(std::vector<std::pair<std::string, std::string>>& env) {
    // Programs read one spelling or the other; both carry the same list.
    const std::string list = no_proxy_with_loopback();
    env.emplace_back("no_proxy", list);
    env.emplace_back("NO_PROXY", list);
}

}  // namespace corvane::net
