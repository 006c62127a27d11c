/*
 * Keeps pending consent starts in memory, keyed by the digest of a random token, with one mutex
 * guarding the map. A start is stored when its token is issued, may be checked repeatedly, and
 * leaves the map once consumed, purged after expiry or pushed out by the cap.
 */
#include "consent_tokens.hpp"

#include <algorithm>

#include "crypto.hpp"

namespace vx {

namespace {

// Every start page makes a token: past this many live ones the oldest go first.
constexpr std::size_t kMaxLive = 10000;

}  // namespace

std::string ConsentTokens::issue(std::string_view provider, int port, std::string_view state) {
    std::string token = random_token("", 32);
    std::lock_guard guard(mutex_);
    const auto now = clock_.now_ms();
    // Same boundary as in find: an entry whose expiry equals now is already dead. Purging first
    // means a live entry is evicted only when 10000 remain.
    std::erase_if(starts_, [&](const auto& entry) { return entry.second.expires_at <= now; });
    if (starts_.size() >= kMaxLive)
        starts_.erase(std::min_element(starts_.begin(), starts_.end(), [](const auto& a, const auto& b) {
            return a.second.expires_at < b.second.expires_at;
        }));
    starts_[secret_digest(token)] = Start{std::string(provider), port, std::string(state), now + kConsentLifetimeMs};
    return token;
}

// The caller must hold mutex_ for as long as it uses the iterator. A mismatch returns end() but
// leaves the entry stored.
std::map<std::string, ConsentTokens::Start>::iterator ConsentTokens::find(std::string_view token,
                                                                          std::string_view provider, int port,
                                                                          std::string_view state) {
    if (token.empty()) return starts_.end();
    auto it = starts_.find(secret_digest(token));
    if (it == starts_.end()) return it;
    const Start& start = it->second;
    if (start.provider != provider || start.port != port || start.state != state || clock_.now_ms() >= start.expires_at)
        return starts_.end();
    return it;
}

bool ConsentTokens::valid(std::string_view token, std::string_view provider, int port, std::string_view state) {
    std::lock_guard guard(mutex_);
    return find(token, provider, port, state) != starts_.end();
}

bool ConsentTokens::consume(std::string_view token, std::string_view provider, int port, std::string_view state) {
    std::lock_guard guard(mutex_);
    // Lookup and erase share one lock, so of two simultaneous posts at most one gets true.
    auto it = find(token, provider, port, state);
    if (it == starts_.end()) return false;
    starts_.erase(it);
    return true;
}

}  // namespace vx
