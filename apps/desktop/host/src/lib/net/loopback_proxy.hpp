#pragma once
// Loopback never through a proxy. The user's proxy variables keep serving the outside world, but
// calls to this machine (the engine with its password, the gateway of a local service, the host's
// own listeners) go direct: for the host's HTTP client, the web view and the engine alike.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::net {

/// The names of this machine a proxy must never see.
inline constexpr std::array<const char*, 4> kLoopbackHosts = {"localhost", "127.0.0.1", "127.0.0.0/8", "::1"};

/// The user's comma-separated no_proxy list with every loopback host it lacks added after it.
std::string with_loopback_hosts(std::string_view user_list);

/// The environment's no_proxy list (either spelling) with the loopback hosts.
std::string no_proxy_with_loopback();

/// The same list as single hosts, each trimmed, empty entries left out.
std::vector<std::string> no_proxy_hosts_with_loopback();

/// Adds no_proxy and NO_PROXY to a child's environment: the user's list with the loopback hosts.
void exempt_loopback_from_proxy(std::vector<std::pair<std::string, std::string>>& env);

}  // namespace corvane::net
