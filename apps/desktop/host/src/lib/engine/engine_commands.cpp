/*
 * Start, stop and forget go through the context's keeper when it has one, and otherwise straight
 * to the engine functions. Merging configuration bypasses the keeper and works on the file alone.
 * Commands with no value to return answer JSON null on success.
 */
#include "lib/engine/engine_commands.hpp"

#include "lib/engine/engine_candidates.hpp"
#include "lib/engine/engine_config.hpp"
#include "lib/engine/engine_keeper.hpp"
#include "lib/engine/engine_paths.hpp"
#include "lib/engine/engine_supervisor.hpp"

namespace corvane::engine {

Result<Json> opencode_start(HostContext& ctx, const std::string& api_key, const std::string& base_url,
                            const std::string& model, const std::vector<std::string>& models,
                            const std::vector<std::string>& image_models) {
    EngineStart start{api_key, base_url, model, models, image_models};
    // The keeper received its candidates when it was constructed; the packaged list is built only
    // without one.
    if (ctx.keeper) return ctx.keeper->start(start);
    return start_engine(ctx, start, packaged_engine_candidates(ctx));
}

Result<Json> opencode_stop(HostContext& ctx) {
    CORVANE_TRY_VOID(ctx.keeper ? ctx.keeper->stop() : stop_engine(ctx.agent));
    return Json(nullptr);
}

Result<Json> opencode_forget(HostContext& ctx) {
    if (ctx.keeper) {
        ctx.keeper->forget();
    } else {
        forget_engine(ctx);
    }
    return Json(nullptr);
}

Result<Json> opencode_merge_config(HostContext& ctx, const Json& patch,
                                   const std::vector<std::vector<std::string>>& remove) {
    // A failure in either step returns before the merge reads or writes the configuration.
    CORVANE_TRY(auto paths, engine_paths(ctx.folders));
    CORVANE_TRY_VOID(create_engine_folder(paths));
    return merge_engine_config(paths.config_file, patch, remove);
}

std::vector<std::string> packaged_engine_candidates(const HostContext& ctx) {
    return engine_candidates(ctx.executable_dir, development_binaries_dir());
}

// Knows nothing of the keeper, whose shutdown() must come first, or a restart under way could
// still launch another engine.
void terminate_engine_at_exit(AgentState& agent) {
    // The process is ending: no wait, and a child that already ended is no failure.
    if (auto engine = agent.take_engine()) (void)engine->kill();
}

}  // namespace corvane::engine
