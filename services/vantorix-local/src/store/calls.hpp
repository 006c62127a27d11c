#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace vx {

/// One metered gateway call.
struct CallRecord {
    std::int64_t user_id = 0;
    std::string model;
    std::string provider;
    std::int64_t started_at = 0;
    std::int64_t input_tokens = 0;
    std::int64_t cached_tokens = 0;
    std::int64_t output_tokens = 0;
    std::int64_t reasoning_tokens = 0;
    std::int64_t cost_micro_usd = 0;
    std::int64_t latency_ms = 0;
    std::int64_t ttft_ms = 0;
    int status = 200;
};

/// Speed and reliability of one model over a window of calls.
struct ModelTimings {
    std::string model;
    /// Time to the first token, nearest rank over the successful calls that had one; none without such calls.
    std::optional<std::int64_t> ttft_p50_ms;
    std::optional<std::int64_t> ttft_p95_ms;
    /// Failed calls (status 400 and above, a client hanging up aside) over all calls.
    double error_rate = 0;
};

class CallStore {
public:
    explicit CallStore(Database& db) : db_(db) {}
    void record(const CallRecord& call);
    /// Calls started at or after `from_ms`, of one user or of everyone.
    std::vector<CallRecord> since(std::int64_t from_ms, std::optional<std::int64_t> user_id) const;
    /// Per-model timings of the calls started at or after `from_ms`, computed by the database.
    std::vector<ModelTimings> timings_since(std::int64_t from_ms, std::optional<std::int64_t> user_id) const;

private:
    Database& db_;
};

}  // namespace vx
