#include "lib/engine/engine_commands.hpp"

#include "lib/engine/engine_candidates.hpp"
#include "lib/engine/engine_config.hpp"
#include "lib/engine/engine_paths.hpp"
#include "lib/engine/engine_supervisor.hpp"

namespace corvane::engine {

Result<Json> opencode_start(HostContext& ctx, const std::string& api_key, const std::string& base_url,
                            const std::string& model, const std::vector<std::string>& models) {
    return start_engine(ctx, {api_key, base_url, model, models},
                        engine_candidates(ctx.executable_dir, development_binaries_dir()));
}

Result<Json> opencode_stop(HostContext& ctx) {
    CORVANE_TRY_VOID(stop_engine(ctx.agent));
    return Json(nullptr);
}

Result<Json> opencode_forget(HostContext& ctx) {
    forget_engine(ctx);
    return Json(nullptr);
}

Result<Json> opencode_merge_config(HostContext& ctx, const Json& patch,
                                   const std::vector<std::vector<std::string>>& remove) {
    CORVANE_TRY(auto paths, engine_paths(ctx.folders));
    CORVANE_TRY_VOID(create_engine_folder(paths));
    return merge_engine_config(paths.config_file, patch, remove);
}

void terminate_engine_at_exit(AgentState& agent) {
    // The process is ending: no wait, and a child that already ended is no failure.
    if (auto engine = agent.take_engine()) (void)engine->kill();
}

}  // namespace corvane::engine
