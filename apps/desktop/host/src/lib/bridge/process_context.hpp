#pragma once
// The context of a running host process, for the window app and the headless runner alike.
#include <string>

#include "lib/core/host_context.hpp"

namespace corvane::bridge {

/// The service origin this run uses (CORVANE_SERVICE_ORIGIN or the compiled default), without a
/// trailing "/".
std::string configured_service_origin();

/// The user's folders, the configured origin and the executable's folder.
HostContext make_host_context(AgentState& agent);

}  // namespace corvane::bridge
