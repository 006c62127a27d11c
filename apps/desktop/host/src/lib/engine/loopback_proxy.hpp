#pragma once
// Loopback never through a proxy: the engine inherits the user's proxy variables, which keep
// serving the outside world, but its calls to this machine (the gateway of a local service, the
// host's own listeners) must go direct.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::engine {

/// The names of this machine a proxy must never see.
inline constexpr std::array<const char*, 4> kLoopbackHosts = {"localhost", "127.0.0.1", "127.0.0.0/8", "::1"};

/// The user's comma-separated no_proxy list with every loopback host it lacks added after it.
std::string with_loopback_hosts(std::string_view user_list);

/// Adds no_proxy and NO_PROXY to a child's environment: the user's list (either spelling) with
/// the loopback hosts.
void exempt_loopback_from_proxy(std::vector<std::pair<std::string, std::string>>& env);

}  // namespace corvane::engine
