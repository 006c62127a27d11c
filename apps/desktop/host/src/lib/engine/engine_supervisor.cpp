#include "lib/engine/engine_supervisor.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "lib/core/environment.hpp"
#include "lib/core/file_path.hpp"
#include "lib/engine/engine_candidates.hpp"
#include "lib/engine/engine_paths.hpp"
#include "lib/engine/engine_plugin.hpp"
#include "lib/engine/engine_trust_commands.hpp"
#include "lib/engine/tool_shell.hpp"
#include "lib/net/http_probe.hpp"
#include "lib/net/loopback_proxy.hpp"
#include "platform/listener_owner.hpp"
#include "platform/process.hpp"

namespace corvane::engine {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string seconds_of(std::chrono::milliseconds span) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count());
}

// Failures are ignored: a child that already ended cannot be killed, and is reaped by the wait.
void end_and_wait(ChildProcess& child) {
    (void)child.kill();
    (void)child.wait();
}

void end_and_wait(AgentState::EngineSlot& slot) {
    if (!slot) return;
    auto engine = std::move(slot);
    end_and_wait(*engine);
}

// The recorded engine: the key file lives exactly as long as the engine may read it, so ending
// the engine by any route (stop, a new start, the exit handler) deletes it.
class EngineChild final : public ChildProcess {
public:
    EngineChild(std::unique_ptr<ChildProcess> child, EnginePaths paths)
        : child_(std::move(child)), paths_(std::move(paths)) {}
    ~EngineChild() override { remove_gateway_key(paths_); }

    int pid() const override { return child_->pid(); }
    Result<int> wait() override {
        auto code = child_->wait();
        remove_gateway_key(paths_);
        return code;
    }
    Result<void> kill() override {
        auto killed = child_->kill();
        remove_gateway_key(paths_);
        return killed;
    }
    bool running() override { return child_->running(); }
    Result<Output> collect() override { return child_->collect(); }

private:
    std::unique_ptr<ChildProcess> child_;
    EnginePaths paths_;
};

// Deletes the key file unless a started engine took it over.
class KeyFileGuard {
public:
    explicit KeyFileGuard(const EnginePaths& paths) : paths_(paths) {}
    ~KeyFileGuard() {
        if (armed_) remove_gateway_key(paths_);
    }
    KeyFileGuard(const KeyFileGuard&) = delete;
    KeyFileGuard& operator=(const KeyFileGuard&) = delete;
    void release() { armed_ = false; }

private:
    const EnginePaths& paths_;
    bool armed_ = true;
};

enum class Listening { Ours, Taken, Ended, NotYet, Silent };

struct ListenOutcome {
    Listening state;
    std::string reason;  // for the start-failure text
};

// Waits until the child listens on `port`. Another process on the port, before or beside the
// child, means the port was taken between the pick and the engine's bind: that process would
// receive the password.
Result<ListenOutcome> await_listening(ChildProcess& child, std::uint16_t port, Clock::time_point deadline,
                                      std::chrono::milliseconds within) {
    for (;;) {
        if (!child.running()) {
            auto code = child.wait();
            return ListenOutcome{Listening::Ended,
                                 "内核在监听端口前退出（退出码 " + std::to_string(code ? *code : -1) + "）"};
        }
        CORVANE_TRY(auto owner, platform::loopback_listener_owner(port, child.pid()));
        switch (owner) {
            case platform::ListenerOwner::Process:
                return ListenOutcome{Listening::Ours, ""};
            case platform::ListenerOwner::Other:
                return ListenOutcome{Listening::Taken, "端口 " + std::to_string(port) + " 已被其他程序占用"};
            case platform::ListenerOwner::None:
                break;
        }
        if (Clock::now() >= deadline) {
            return ListenOutcome{Listening::NotYet, "内核在 " + seconds_of(within) + " 秒内没有开始监听"};
        }
        std::this_thread::sleep_for(50ms);
    }
}

// The engine takes connections a few hundred milliseconds before it serves them, and a request
// sent in that moment is never answered. So the connection is handed out only once the engine
// answered a request of ours. One sent too early is given up and sent again; the wait for an
// answer starts short, to lose little to that moment, and grows for a busy machine.
ListenOutcome await_answering(ChildProcess& child, const std::string& url, const std::string& password,
                              Clock::time_point deadline, std::chrono::milliseconds within) {
    for (auto wait = 200ms;; wait = std::min(wait * 2, std::chrono::milliseconds(2s))) {
        if (!child.running()) {
            auto code = child.wait();
            return {Listening::Ended, "内核在开始响应前退出（退出码 " + std::to_string(code ? *code : -1) + "）"};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return {Listening::Silent, "内核在 " + seconds_of(within) + " 秒内没有响应"};
        const auto tried = Clock::now();
        if (net::http_answers(url + "/global/health", "opencode:" + password, std::min(left, wait))) {
            return {Listening::Ours, ""};
        }
        // A refused or failed request comes back at once: no busy loop.
        if (Clock::now() - tried < 100ms) std::this_thread::sleep_for(100ms);
    }
}

struct Launched {
    std::unique_ptr<ChildProcess> child;
    Json connection;  // {url, password}
};

Result<Launched> launch(HostContext& ctx, const EngineStart& start, const std::vector<std::string>& candidates,
                        const StartOptions& options) {
    auto program = first_regular_file(candidates);
    if (!program) return fail(kEngineNotPackaged);
    CORVANE_TRY(auto paths, engine_paths(ctx.folders));
    const ShellChoice shell = choose_shell(environment_text("SHELL").c_str());
    auto tool_shell = find_tool_shell(ctx.executable_dir, shell.name);
    // Never an engine whose commands would see its password: no tool shell, no start.
    if (!tool_shell) return fail(std::string(kEngineStartFailed) + kToolShellMissing);
    // Nor one whose file tools would follow a link into the app's secrets.
    auto plugin = find_engine_plugin(ctx.executable_dir);
    if (!plugin) return fail(std::string(kEngineStartFailed) + kEnginePluginMissing);
    const std::string config_home = engine_config_home(ctx.folders);
    const sandbox::ToolShellSettings settings = tool_shell_settings(ctx.folders, config_home, shell.real_path);
    const std::string shell_settings = sandbox::settings_to_json(settings).dump();
    const Json plugin_entry =
        engine_plugin_entry(*plugin, refused_folders(settings), engine_trust_file(ctx.folders));
    CORVANE_TRY_VOID(create_engine_folder(paths));
    KeyFileGuard key_file(paths);
    CORVANE_TRY_VOID(write_gateway_key(paths, start.api_key));
    CORVANE_TRY_VOID(build_engine_config(paths.config_file, start, paths.key_file));

    std::string failure;
    for (int attempt = 0; attempt < options.attempts; ++attempt) {
        CORVANE_TRY(std::uint16_t port, options.pick_port());
        CORVANE_TRY(std::string password, make_engine_password());

        platform::SpawnOptions spawn;
        spawn.argv = engine_command_line(*program, port, ctx.page_origins);
        spawn.extra_env = engine_environment({paths, config_home, password, *tool_shell, shell_settings, plugin_entry});
        net::exempt_loopback_from_proxy(spawn.extra_env);
        spawn.stdin_mode = spawn.stdout_mode = spawn.stderr_mode = platform::Stdio::Null;
        // No orphan engine: the kernel ends it when the host dies without its exit handler.
        spawn.die_with_host = true;
        // The engine's work (and the commands it runs) must not make the window stutter.
        spawn.below_host_priority = true;
        auto child = platform::spawn(spawn);
        if (!child) return fail(kEngineStartFailed + child.error());

        const auto deadline = Clock::now() + options.listen_within;
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        auto outcome = await_listening(**child, port, deadline, options.listen_within);
        if (outcome && outcome->state == Listening::Ours) {
            outcome = await_answering(**child, url, password, deadline, options.listen_within);
        }
        if (outcome && outcome->state == Listening::Ours) {
            key_file.release();
            return Launched{std::make_unique<EngineChild>(std::move(child).value(), paths),
                            Json{{"password", password}, {"url", url}}};
        }
        end_and_wait(**child);
        if (!outcome) return fail(kEngineStartFailed + outcome.error());
        failure = outcome->reason;
        // An engine that never listened or answered would keep the user waiting as long again.
        if (outcome->state == Listening::NotYet || outcome->state == Listening::Silent) break;
    }
    return fail(kEngineStartFailed + failure);
}

}  // namespace

Result<Json> start_engine(HostContext& ctx, const EngineStart& start, const std::vector<std::string>& candidates,
                          const StartOptions& options) {
    return ctx.agent.with_engine([&](AgentState::EngineSlot& slot) -> Result<Json> {
        end_and_wait(slot);
        CORVANE_TRY(Launched engine, launch(ctx, start, candidates, options));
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
    std::filesystem::remove(utf8_path(paths->config_file), ignored);
    remove_gateway_key(*paths);
}

}  // namespace corvane::engine
