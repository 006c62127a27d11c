#pragma once
// What command bodies receive besides their arguments: the managed state and the per-user
// folders. Tests build one over temporary folders.
#include <string>

#include "lib/core/agent_state.hpp"
#include "lib/core/user_folders.hpp"

namespace corvane {

struct HostContext {
    AgentState& agent;
    UserFolders folders;
    /// Origin of the Vantorix service, e.g. "https://vantorix.example".
    std::string service_origin;
    /// Where the executable lives (engine candidates sit beside it).
    std::string executable_dir;
};

/// The compiled default service origin, overridden by CORVANE_SERVICE_ORIGIN.
inline constexpr const char* kDefaultServiceOrigin = "https://vantorix.example";

}  // namespace corvane
