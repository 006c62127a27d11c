#pragma once
// Bodies of the engine commands.
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::engine {

Result<Json> opencode_start(HostContext& ctx, const std::string& api_key, const std::string& base_url,
                            const std::string& model, const std::vector<std::string>& models,
                            const std::vector<std::string>& image_models = {});
Result<Json> opencode_stop(HostContext& ctx);
Result<Json> opencode_forget(HostContext& ctx);
Result<Json> opencode_merge_config(HostContext& ctx, const Json& patch,
                                   const std::vector<std::vector<std::string>>& remove = {});

/// Where the engine is looked for: beside the executable, then the development binaries folder.
std::vector<std::string> packaged_engine_candidates(const HostContext& ctx);

/// Exit handler: ends a recorded engine without waiting for it.
void terminate_engine_at_exit(AgentState& agent);

}  // namespace corvane::engine
