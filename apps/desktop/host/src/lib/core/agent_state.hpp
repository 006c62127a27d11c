#pragma once
// The host's one piece of managed state: the running engine child behind one lock, held for a
// whole start, stop or forget. A holder that leaves by an exception poisons the lock; the engine
// commands then answer "agent lock poisoned" and the exit handler leaves the child alone.
#include <memory>
#include <mutex>
#include <type_traits>

#include "lib/core/child_process.hpp"
#include "lib/core/result.hpp"

namespace corvane {

class AgentState {
public:
    using EngineSlot = std::unique_ptr<ChildProcess>;

    /// Runs `body(slot)` with the lock held for the whole call; `body` returns a Result.
    template <typename Body>
    auto with_engine(Body&& body) -> std::invoke_result_t<Body, EngineSlot&> {
        std::lock_guard lock(mutex_);
        if (poisoned_) return fail("agent lock poisoned");
        try {
            return body(engine_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    /// Takes the child out, or nothing when there is none or the lock is poisoned.
    EngineSlot take_engine() {
        std::lock_guard lock(mutex_);
        if (poisoned_) return nullptr;
        return std::move(engine_);
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    EngineSlot engine_;
};

}  // namespace corvane
