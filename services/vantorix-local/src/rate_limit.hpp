#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "clock.hpp"

namespace vx {

/// At most `count` events in any `window_ms`.
struct RateRule {
    int count;
    std::int64_t window_ms;
};

// Sign-in codes: one send a minute and five an hour to one address, ten per client in ten minutes.
inline constexpr RateRule kCodeResendInterval{1, 60LL * 1000};
inline constexpr RateRule kCodeSendsPerEmail{5, 60LL * 60 * 1000};
inline constexpr RateRule kCodeSendsPerClient{10, 10LL * 60 * 1000};
// Password sign-in: failed tries per account and per client in fifteen minutes.
inline constexpr RateRule kPasswordTriesPerEmail{5, 15LL * 60 * 1000};
inline constexpr RateRule kPasswordTriesPerClient{20, 15LL * 60 * 1000};

/// Recent events per key (an e-mail address, a client address), kept in memory: a restart
/// forgets them, as a real service's cache would.
class RateLimiter {
public:
    explicit RateLimiter(const Clock& clock) : clock_(clock) {}

    /// Records one event under each key when every rule allows it and answers 0; otherwise
    /// records nothing and answers the milliseconds until all of them would.
    std::int64_t acquire(const std::vector<std::pair<std::string, RateRule>>& checks);
    /// Forgets the newest event of `key` (an attempt that turned out not to count).
    void release_one(const std::string& key);
    void clear(const std::string& key);

private:
    void prune(std::deque<std::int64_t>& events, std::int64_t now) const;

    const Clock& clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> events_;
    std::int64_t longest_window_ms_ = 0;
};

/// "N 秒" or "N 分钟" (rounded up) for a wait shown to the user.
std::string wait_text(std::int64_t ms);

}  // namespace vx
