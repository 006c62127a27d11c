/*
 * Sliding-window rate limiting over queues of event times, one per key. An acquire first tests all
 * rules and records only when none refuses, all under one mutex. Releasing or clearing a key takes
 * back events recorded earlier.
 */
#include "rate_limit.hpp"

#include <algorithm>

namespace vx {

namespace {

// Above this many keys, idle ones are swept so a flood of addresses cannot grow the map forever.
constexpr std::size_t kSweepAbove = 10000;

}  // namespace

// Cuts by the longest window seen, not by the current rule's, because another rule on the same key
// may still need the older events.
void RateLimiter::prune(std::deque<std::int64_t>& events, std::int64_t now) const {
    while (!events.empty() && events.front() <= now - longest_window_ms_) events.pop_front();
}

std::int64_t RateLimiter::acquire(const std::vector<std::pair<std::string, RateRule>>& checks) {
    std::lock_guard guard(mutex_);
    const std::int64_t now = clock_.now_ms();
    // Must come before any pruning, or events that a longer rule in this very call needs could be
    // dropped.
    for (const auto& [key, rule] : checks) longest_window_ms_ = std::max(longest_window_ms_, rule.window_ms);
    std::int64_t wait = 0;
    for (const auto& [key, rule] : checks) {
        auto found = events_.find(key);
        if (found == events_.end()) continue;
        auto& events = found->second;
        prune(events, now);
        // Events are in time order: the ones inside the window are a tail of the queue.
        const auto first = std::upper_bound(events.begin(), events.end(), now - rule.window_ms);
        const auto inside = static_cast<std::int64_t>(events.end() - first);
        // The event to wait for is the one whose expiry leaves `count - 1` inside. With one per
        // 60000 ms and an event 20000 ms old, the wait is 40000. The largest wait over all rules
        // wins.
        if (inside >= rule.count) wait = std::max(wait, *(first + (inside - rule.count)) + rule.window_ms - now);
    }
    if (wait > 0) return wait;
    if (events_.size() > kSweepAbove) {
        for (auto it = events_.begin(); it != events_.end();) {
            prune(it->second, now);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
    }
    std::vector<const std::string*> recorded;
    for (const auto& [key, rule] : checks) {
        // One key may appear under several rules, such as a minute and an hour limit; the attempt
        // must count once.
        if (std::any_of(recorded.begin(), recorded.end(), [&](const std::string* k) { return *k == key; })) continue;
        events_[key].push_back(now);
        recorded.push_back(&key);
    }
    return 0;
}

void RateLimiter::release_one(const std::string& key) {
    std::lock_guard guard(mutex_);
    auto found = events_.find(key);
    if (found != events_.end() && !found->second.empty()) found->second.pop_back();
}

void RateLimiter::clear(const std::string& key) {
    std::lock_guard guard(mutex_);
    events_.erase(key);
}

std::string wait_text(std::int64_t ms) {
    // Rounds up twice: 61000 ms is 61 seconds and shows as 2 minutes, while 1 ms still shows as 1
    // second.
    const std::int64_t seconds = std::max<std::int64_t>(1, (ms + 999) / 1000);
    if (seconds < 60) return std::to_string(seconds) + " 秒";
    return std::to_string((seconds + 59) / 60) + " 分钟";
}

}  // namespace vx
