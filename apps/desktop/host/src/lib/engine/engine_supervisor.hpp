#pragma once
// The engine's life: start (after stopping any running one), stop, forget. The command bodies
// call these with the real candidate list; tests pass their own.
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/engine/engine_config.hpp"

namespace corvane::engine {

inline constexpr const char* kEngineNotPackaged = "OpenCode 内核未随应用打包（运行 scripts/fetch-opencode.sh）";
inline constexpr const char* kEngineStartFailed = "无法启动 OpenCode 内核：";

/// Starts a new engine from the first candidate that is a regular file; replies with the
/// connection {url, password}.
Result<Json> start_engine(HostContext& ctx, const EngineStart& start, const std::vector<std::string>& candidates);

/// Ends the recorded engine, if any, and waits for it.
Result<void> stop_engine(AgentState& agent);

/// Stops the engine (a poisoned lock skips that) and deletes the configuration file; never fails.
void forget_engine(HostContext& ctx);

}  // namespace corvane::engine
