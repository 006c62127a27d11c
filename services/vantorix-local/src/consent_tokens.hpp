#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "clock.hpp"

namespace vx {

inline constexpr std::int64_t kConsentLifetimeMs = 10LL * 60 * 1000;

/// Anti-forgery tokens of the browser consent pages. Each is random, bound to the start that
/// showed the page (provider, callback port and the app's state) and used once, so another
/// site cannot post a consent form it never received.
class ConsentTokens {
public:
    explicit ConsentTokens(const Clock& clock) : clock_(clock) {}

    std::string issue(std::string_view provider, int port, std::string_view state);
    /// True when `token` is live and was issued for exactly this start.
    bool valid(std::string_view token, std::string_view provider, int port, std::string_view state);
    /// Like `valid`, and uses the token up; false when someone else used it first.
    bool consume(std::string_view token, std::string_view provider, int port, std::string_view state);

private:
    struct Start {
        std::string provider;
        int port = 0;
        std::string state;
        std::int64_t expires_at = 0;
    };
    std::map<std::string, Start>::iterator find(std::string_view token, std::string_view provider, int port,
                                                std::string_view state);

    const Clock& clock_;
    std::mutex mutex_;
    std::map<std::string, Start> starts_;  // by the token's digest
};

}  // namespace vx
