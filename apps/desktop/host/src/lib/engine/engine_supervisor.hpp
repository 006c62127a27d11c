#pragma once
// The engine's life: start (after stopping any running one), stop, forget. The command bodies
// call these with the real candidate list; tests pass their own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/engine/engine_config.hpp"
#include "lib/engine/engine_launch.hpp"

namespace corvane::engine {

inline constexpr const char* kEngineNotPackaged = "OpenCode 内核未随应用打包（运行 scripts/fetch-opencode.sh）";
inline constexpr const char* kEngineStartFailed = "无法启动 OpenCode 内核：";
inline constexpr const char* kToolShellMissing = "找不到命令沙箱程序 tool-shell（应随应用一同安装）";
inline constexpr const char* kEnginePluginMissing = "找不到内核插件 engine-plugin（应随应用一同安装）";

struct StartOptions {
    /// The port offered to each engine started; tests hand out one that is already taken.
    std::function<Result<std::uint16_t>()> pick_port = pick_free_port;
    /// How long an engine may take to listen and answer. It binds only after loading, which takes
    /// tens of seconds on a busy machine.
    std::chrono::milliseconds listen_within = std::chrono::seconds(60);
    /// Engines started, each on a fresh port, while another process holds the port or the engine
    /// ends before it listens.
    int attempts = 3;
};

/// Starts a new engine from the first candidate that is a regular file and replies with the
/// connection {url, password} once that engine, and no other process, listens on the port, and
/// the engine answers requests.
Result<Json> start_engine(HostContext& ctx, const EngineStart& start, const std::vector<std::string>& candidates,
                          const StartOptions& options = {});

/// Ends the recorded engine, if any, and waits for it; its key file goes with it.
Result<void> stop_engine(AgentState& agent);

/// Stops the engine (a poisoned lock skips that) and deletes the configuration and key files;
/// never fails.
void forget_engine(HostContext& ctx);

}  // namespace corvane::engine
