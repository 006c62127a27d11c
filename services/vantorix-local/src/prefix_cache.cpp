/*
 * Estimates the cached input tokens of a request by remembering a digest for each leading run of
 * messages.
 */
#include "prefix_cache.hpp"

#include "crypto.hpp"
#include "local_model.hpp"

namespace vx {

std::int64_t PrefixCache::cached_tokens(const std::string& model, const nlohmann::json& messages) {
    if (!messages.is_array()) return 0;
    std::string chain = model;
    std::int64_t running = 0, cached = 0;
    bool still_cached = true;
    std::lock_guard guard(mutex_);
    // Checked once per request, so the set can pass the limit by one request's messages before it
    // is emptied.
    if (seen_.size() > kMaxEntries) seen_.clear();
    for (const auto& message : messages) {
        const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Each digest includes the one before it, so a changed early message alters all later
        // digests and ends the cached run.
        chain = secret_digest(chain + '\n' + text);
        running += count_tokens(text);
        if (still_cached && seen_.count(chain)) {
            cached = running;
        } else {
            still_cached = false;
            seen_.insert(chain);
        }
    }
    return cached;
}

}  // namespace vx
