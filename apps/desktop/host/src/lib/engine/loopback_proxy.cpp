/*
 * Builds a no_proxy value that contains the loopback names and appends it to a child's environment
 * under both spellings. The inherited list stays in front, and only the hosts it lacks are added.
 */
#include "lib/engine/loopback_proxy.hpp"

#include <algorithm>
#include <cstdlib>

namespace corvane::engine {
namespace {

bool lists(std::string_view list, std::string_view host) {
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = std::min(list.find(',', start), list.size());
        std::string_view entry = list.substr(start, end - start);
        while (entry.starts_with(' ')) entry.remove_prefix(1);
        while (entry.ends_with(' ')) entry.remove_suffix(1);
        if (entry == host) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string with_loopback_hosts(std::string_view user_list) {
    std::string list(user_list);
    for (const char* host : kLoopbackHosts) {
        if (lists(user_list, host)) continue;
        if (!list.empty()) list += ',';
        list += host;
    }
    return list;
}

void exempt_loopback_from_proxy(std::vector<std::pair<std::string, std::string>>& env) {
    std::string user_list;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so the other spelling still gets its turn.
        if (value && *value) {
            user_list = value;
            break;
        }
    }
    // Programs read one spelling or the other; both carry the same list.
    const std::string list = with_loopback_hosts(user_list);
    env.emplace_back("no_proxy", list);
    env.emplace_back("NO_PROXY", list);
}

}  // namespace corvane::engine
