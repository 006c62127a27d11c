#pragma once
// What command bodies receive besides their arguments: the managed state and the per-user
// folders. Tests build one over temporary folders.
#include <memory>
#include <string>
#include <vector>

#include "lib/core/agent_state.hpp"
#include "lib/core/picked_files.hpp"
#include "lib/core/user_folders.hpp"

namespace corvane {
namespace engine {
class EngineKeeper;
}

struct HostContext {
    AgentState& agent;
    UserFolders folders;
    /// Origin of the Vantorix service, e.g. "https://vantorix.example".
    std::string service_origin;
    /// Where the executable lives (engine candidates sit beside it).
    std::string executable_dir;
    /// The origins the page is served from; the engine answers cross-origin requests from these alone.
    std::vector<std::string> page_origins;
    /// Restarts an engine that ends by itself; absent without a window (headless runs, tests).
    engine::EngineKeeper* keeper = nullptr;
    /// Files the user picked in a dialog (the picker answers on the UI thread, readers elsewhere).
    std::shared_ptr<PickedFiles> picked_files = std::make_shared<PickedFiles>();
};

/// The compiled default service origin, overridden by CORVANE_SERVICE_ORIGIN.
inline constexpr const char* kDefaultServiceOrigin = "https://vantorix.example";

}  // namespace corvane
