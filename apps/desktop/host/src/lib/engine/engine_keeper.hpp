#pragma once
// Keeps the engine running: notices an engine that ends without being asked to, tells the page,
// and starts it again with the same configuration, backing off between tries. Explicit starts and
// stops pass through here so that the engines they end are never taken for crashes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/engine/engine_supervisor.hpp"

namespace corvane::engine {

/// Events for the page: "engine-exited" {code, signal}, "engine-restarted" {url, password},
/// "engine-failed" {error} — with {"cause": "repeated-exit"} when engines kept ending soon after
/// they were ready, the error then naming the last exit.
inline constexpr const char* kEngineExited = "engine-exited";
inline constexpr const char* kEngineRestarted = "engine-restarted";
inline constexpr const char* kEngineFailed = "engine-failed";
inline constexpr const char* kRepeatedExit = "repeated-exit";

struct KeeperOptions {
    /// Wait before each restart; the last entry repeats.
    std::vector<std::chrono::milliseconds> backoff{std::chrono::seconds(1), std::chrono::seconds(2),
                                                   std::chrono::seconds(4)};
    /// This many failed starts within `failure_window` end the tries. An engine that ends by itself
    /// (not killed from outside) within `early_exit` of being ready counts as a failed start: it
    /// passed the checks but does not run.
    int give_up_after = 3;
    std::chrono::milliseconds early_exit = std::chrono::seconds(3);
    std::chrono::milliseconds failure_window = std::chrono::minutes(1);
    StartOptions start;
};

class EngineKeeper {
public:
    /// Called on the keeper's own thread.
    using Notify = std::function<void(const std::string& event, const Json& detail)>;

    EngineKeeper(HostContext& ctx, std::vector<std::string> candidates, Notify notify, KeeperOptions options = {});
    ~EngineKeeper();
    EngineKeeper(const EngineKeeper&) = delete;
    EngineKeeper& operator=(const EngineKeeper&) = delete;

    /// As start_engine; the engine started is then kept running.
    Result<Json> start(const EngineStart& start);
    /// As stop_engine; no restart follows.
    Result<void> stop();
    /// As forget_engine; no restart follows.
    void forget();
    /// Ends the watch and any restart under way (before the exit handler ends the engine).
    void shutdown();

private:
    void watch_loop();
    /// The exit of the engine with `pid`, when it is still the recorded one; then the restarts.
    void after_exit(std::uint64_t generation, int pid);
    void restart(std::uint64_t generation);
    /// Records a failed start; whether the keeper now gives up.
    bool count_failure();
    /// Starts a new generation: whatever the keeper was doing for the old one is dropped.
    std::uint64_t supersede(std::optional<EngineStart> config);
    void watch_recorded_engine(std::uint64_t generation);
    bool superseded(std::uint64_t generation);

    HostContext& ctx_;
    std::vector<std::string> candidates_;
    Notify notify_;
    KeeperOptions options_;

    std::mutex ops_;  // one start, stop or restart at a time

    std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_;
    std::uint64_t generation_ = 0;
    std::optional<EngineStart> config_;
    int watched_pid_ = -1;
    bool quitting_ = false;
    std::vector<std::chrono::steady_clock::time_point> recent_exits_;
    std::vector<std::chrono::steady_clock::time_point> failures_;
    std::chrono::steady_clock::time_point ready_at_;

    std::thread thread_;
};

}  // namespace corvane::engine
