#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/calls.hpp"

namespace vx {

/// A client that hung up mid-stream: recorded, but neither an error nor a success.
inline constexpr int kClientClosedStatus = 499;

bool is_error_status(int status);

/// The usage summary (all fields of the front end's usage grid) over the given calls; each model row
/// gets the median and p95 time to first token and the error rate of its entry in `timings`.
nlohmann::json usage_summary(const std::vector<CallRecord>& calls, const std::vector<ModelTimings>& timings = {});

struct RankingQuery {
    std::int64_t now_ms = 0;
    std::int64_t window_ms = 24LL * 3600 * 1000;
    std::int64_t interval_ms = 15LL * 60 * 1000;
    int limit = 8;
    int offset = 0;
    double fx = 7.2;
};

/// Market ranking rows over the window ending now, from calls reaching back at least 7 days + window.
nlohmann::json market_ranking(const std::vector<CallRecord>& calls, const RankingQuery& query);

/// Short token figure: 999, 12.8K, 182K, 1.0M, 12M.
std::string format_token_count(std::int64_t count);
/// Parses "15m", "1h", "30s"; 0 when unreadable.
std::int64_t parse_interval_ms(const std::string& text);

}  // namespace vx
