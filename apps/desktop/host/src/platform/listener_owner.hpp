#pragma once
// Which process listens on a loopback TCP port: a child handed a port that was free a moment
// earlier must be the one that took it before anyone is sent its password.
#include <cstdint>

#include "lib/core/result.hpp"

namespace corvane::platform {

enum class ListenerOwner {
    None,     ///< nobody listens on the port yet
    Process,  ///< every listener on the port belongs to the process asked about
    Other,    ///< some listener on the port belongs to another process
};

/// Who listens on TCP `port` (on any local address) as seen from process `pid`. A process that
/// no longer exists owns nothing. Other failures carry the system's description.
Result<ListenerOwner> loopback_listener_owner(std::uint16_t port, int pid);

}  // namespace corvane::platform
