/*
 * Runs one thread that watches the engine's pid and, when the engine ends unasked, reports the
 * exit and starts it again after a delay. A generation number ties this together: explicit start,
 * stop and forget raise it, and the thread compares its own copy before acting, so work for an
 * older engine is dropped. A restart keeps the generation. ops_ is held through whole engine
 * operations, mutex_ only briefly for the fields; where both are needed, ops_ is taken first.
 */
#include "lib/engine/engine_keeper.hpp"

#include <algorithm>

#include "platform/process.hpp"

namespace corvane::engine {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How soon the watch lets go of an engine that an explicit start or stop replaced.
constexpr auto kSupersedeCheck = 200ms;

// Exit codes of an engine ended from outside (128 + SIGHUP, SIGINT, SIGKILL, SIGTERM): the user or
// the system ended it, which says nothing about whether it can run.
bool ended_from_outside(int code) {
    return code == 128 + 1 || code == 128 + 2 || code == 128 + 9 || code == 128 + 15;
}

void forget_before(std::vector<Clock::time_point>& times, Clock::time_point limit) {
    std::erase_if(times, [&](Clock::time_point t) { return t < limit; });
}

}  // namespace

// The thread starts inside the initializer list, which relies on thread_ being declared last: the
// fields watch_loop reads are built by then.
EngineKeeper::EngineKeeper(HostContext& ctx, std::vector<std::string> candidates, Notify notify, KeeperOptions options)
    : ctx_(ctx),
      candidates_(std::move(candidates)),
      notify_(std::move(notify)),
      options_(std::move(options)),
      thread_([this] { watch_loop(); }) {}

EngineKeeper::~EngineKeeper() { shutdown(); }

// A second call, such as the destructor's after an explicit one, finds nothing to join. It must
// not be made on the keeper's own thread, which cannot join itself, and it waits out a start
// already under way there.
void EngineKeeper::shutdown() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

Result<Json> EngineKeeper::start(const EngineStart& start) {
    std::lock_guard ops(ops_);
    // Comes before start_engine, which reaps the old engine: the watch relies on its generation
    // being outdated by then.
    const std::uint64_t generation = supersede(start);
    auto connection = start_engine(ctx_, start, candidates_, options_.start);
    if (connection) watch_recorded_engine(generation);
    return connection;
}

Result<void> EngineKeeper::stop() {
    std::lock_guard ops(ops_);
    supersede(std::nullopt);
    return stop_engine(ctx_.agent);
}

void EngineKeeper::forget() {
    std::lock_guard ops(ops_);
    supersede(std::nullopt);
    forget_engine(ctx_);
}

std::uint64_t EngineKeeper::supersede(std::optional<EngineStart> config) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        config_ = std::move(config);
        watched_pid_ = -1;
        // An explicit start begins with no failures counted and the shortest delay again.
        recent_exits_.clear();
        failures_.clear();
    }
    wake_.notify_all();
    return generation;
}

bool EngineKeeper::superseded(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    return quitting_ || generation != generation_;
}

void EngineKeeper::watch_recorded_engine(std::uint64_t generation) {
    auto pid = ctx_.agent.with_engine([](AgentState::EngineSlot& slot) -> Result<int> {
        if (!slot) return fail("no engine");
        return slot->pid();
    });
    if (!pid) return;
    {
        std::lock_guard lock(mutex_);
        if (generation == generation_) {
            watched_pid_ = *pid;
            ready_at_ = Clock::now();
        }
    }
    wake_.notify_all();
}

void EngineKeeper::watch_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quitting_ || watched_pid_ >= 0; });
        if (quitting_) return;
        const std::uint64_t generation = generation_;
        // Takes the pid out so that it is watched once; the next start or restart puts in a new
        // one.
        const int pid = std::exchange(watched_pid_, -1);
        lock.unlock();
        // The engine is still unreaped here: only a holder of the agent lock reaps it, and that
        // holder supersedes this generation first.
        bool ended = false;
        if (auto watch = platform::watch_exit(pid)) {
            while (!ended && !superseded(generation)) ended = (*watch)->ended_within(kSupersedeCheck);
        }
        if (ended) after_exit(generation, pid);
        lock.lock();
    }
}

void EngineKeeper::after_exit(std::uint64_t generation, int pid) {
    {
        std::lock_guard ops(ops_);
        // An explicit start or stop may have held ops_ while this thread waited for it, so the
        // generation is checked again.
        if (superseded(generation)) return;
        // Still the recorded engine: nobody asked it to end.
        auto code = ctx_.agent.with_engine([&](AgentState::EngineSlot& slot) -> Result<int> {
            if (!slot || slot->pid() != pid) return fail("replaced");
            auto engine = std::move(slot);
            return engine->wait();
        });
        if (!code) return;
        Json detail{{"code", *code}, {"signal", nullptr}};
        // Code 139 is reported with signal 11, while code 1 leaves the signal null.
        if (*code > 128) detail["signal"] = *code - 128;
        // The callback runs with ops_ held, here and in restart, so calling start, stop or forget
        // from inside it would deadlock.
        notify_(kEngineExited, detail);
        bool early = false;
        {
            std::lock_guard lock(mutex_);
            early = !ended_from_outside(*code) && Clock::now() - ready_at_ < options_.early_exit;
        }
        if (early && count_failure()) {
            const std::string last = *code > 128 ? "信号 " + std::to_string(*code - 128) : "退出码 " + std::to_string(*code);
            notify_(kEngineFailed, Json{{"cause", kRepeatedExit}, {"error", "最后一次退出：" + last}});
            return;
        }
    }
    // Called after ops_ is released: restart locks it again for each try, and an explicit stop
    // must get through during the delays.
    restart(generation);
}

bool EngineKeeper::count_failure() {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    forget_before(failures_, now - options_.failure_window);
    failures_.push_back(now);
    return static_cast<int>(failures_.size()) >= options_.give_up_after;
}

void EngineKeeper::restart(std::uint64_t generation) {
    std::size_t step = 0;
    {
        // An engine that keeps ending waits longer before each new start.
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        forget_before(recent_exits_, now - options_.failure_window);
        recent_exits_.push_back(now);
        // The first exit in the window gives step 0, the second step 1. With the default delays
        // they wait 1 and 2 seconds, and from step 2 on the wait stays at 4.
        step = recent_exits_.size() - 1;
    }
    for (;; ++step) {
        const auto delay =
            options_.backoff.empty() ? 0ms : options_.backoff[std::min(step, options_.backoff.size() - 1)];
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, delay, [&] { return quitting_ || generation != generation_; })) return;
        }
        std::lock_guard ops(ops_);
        std::optional<EngineStart> config;
        {
            std::lock_guard lock(mutex_);
            if (quitting_ || generation != generation_ || !config_) return;
            config = config_;
        }
        auto started = start_engine(ctx_, *config, candidates_, options_.start);
        if (started) {
            watch_recorded_engine(generation);
            notify_(kEngineRestarted, *started);
            return;
        }
        // Shares its count with early exits: one early exit and two failed starts within the
        // window reach the default limit of three.
        if (count_failure()) {
            notify_(kEngineFailed, Json{{"error", started.error()}});
            return;
        }
    }
}

}  // namespace corvane::engine
