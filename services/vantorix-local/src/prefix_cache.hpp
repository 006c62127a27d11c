#pragma once
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

namespace vx {

/// Simulates a provider's prompt cache: the longest run of leading messages seen before in a
/// request for the same model counts as cached input. Lost on restart, like a real cache.
class PrefixCache {
public:
    std::int64_t cached_tokens(const std::string& model, const nlohmann::json& messages);

private:
    static constexpr std::size_t kMaxEntries = 50000;
    std::mutex mutex_;
    std::unordered_set<std::string> seen_;
};

}  // namespace vx
