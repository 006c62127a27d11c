#include "lib/engine/engine_supervisor.hpp"

#include <filesystem>
#include <system_error>

#include "lib/engine/engine_candidates.hpp"
#include "lib/engine/engine_launch.hpp"
#include "lib/engine/engine_paths.hpp"
#include "platform/process.hpp"

namespace corvane::engine {
namespace {

// Failures are ignored: a child that already ended cannot be killed, and is reaped by the wait.
void end_and_wait(AgentState::EngineSlot& slot) {
    if (!slot) return;
    auto engine = std::move(slot);
    (void)engine->kill();
    (void)engine->wait();
}

struct Launched {
    std::unique_ptr<ChildProcess> child;
    Json connection;  // {url, password}
};

Result<Launched> launch(HostContext& ctx, const EngineStart& start, const std::vector<std::string>& candidates) {
    auto program = first_regular_file(candidates);
    if (!program) return fail(kEngineNotPackaged);
    CORVANE_TRY(auto paths, engine_paths(ctx.folders));
    CORVANE_TRY_VOID(create_engine_folder(paths));
    CORVANE_TRY_VOID(build_engine_config(paths.config_file, start));
    CORVANE_TRY(std::uint16_t port, pick_free_port());
    CORVANE_TRY(std::string password, make_engine_password());

    platform::SpawnOptions options;
    options.argv = engine_command_line(*program, port, ctx.page_origins);
    options.extra_env = engine_environment({paths, engine_config_home(ctx.folders), password, start.api_key});
    options.stdin_mode = options.stdout_mode = options.stderr_mode = platform::Stdio::Null;
    // No orphan engine: the kernel ends it when the host dies without its exit handler.
    options.die_with_host = true;
    auto child = platform::spawn(options);
    if (!child) return fail(kEngineStartFailed + child.error());
    return Launched{std::move(child).value(),
                    Json{{"password", password}, {"url", "http://127.0.0.1:" + std::to_string(port)}}};
}

}  // namespace

Result<Json> start_engine(HostContext& ctx, const EngineStart& start, const std::vector<std::string>& candidates) {
    return ctx.agent.with_engine([&](AgentState::EngineSlot& slot) -> Result<Json> {
        end_and_wait(slot);
        CORVANE_TRY(Launched engine, launch(ctx, start, candidates));
        slot = std::move(engine.child);
        return std::move(engine.connection);
    });
}

Result<void> stop_engine(AgentState& agent) {
    return agent.with_engine([](AgentState::EngineSlot& slot) -> Result<void> {
        end_and_wait(slot);
        return {};
    });
}

void forget_engine(HostContext& ctx) {
    (void)stop_engine(ctx.agent);  // a poisoned lock only skips the stop
    auto paths = engine_paths(ctx.folders);
    if (!paths) return;
    std::error_code ignored;
    std::filesystem::remove(paths->config_file, ignored);
}

}  // namespace corvane::engine
