#include "store/calls.hpp"

namespace vx {

void CallStore::record(const CallRecord& c) {
    auto guard = db_.lock();
    db_.prepare(
           "INSERT INTO calls(user_id, model, provider, started_at, input_tokens, cached_tokens, output_tokens, "
           "reasoning_tokens, cost_micro_usd, latency_ms, ttft_ms, status) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bind(1, c.user_id)
        .bind(2, c.model)
        .bind(3, c.provider)
        .bind(4, c.started_at)
        .bind(5, c.input_tokens)
        .bind(6, c.cached_tokens)
        .bind(7, c.output_tokens)
        .bind(8, c.reasoning_tokens)
        .bind(9, c.cost_micro_usd)
        .bind(10, c.latency_ms)
        .bind(11, c.ttft_ms)
        .bind(12, c.status)
        .run();
}

std::vector<CallRecord> CallStore::since(std::int64_t from_ms, std::optional<std::int64_t> user_id) const {
    auto guard = db_.lock();
    auto s = db_.prepare(
        "SELECT user_id, model, provider, started_at, input_tokens, cached_tokens, output_tokens, reasoning_tokens, "
        "cost_micro_usd, latency_ms, ttft_ms, status FROM calls "
        "WHERE started_at >= ?1 AND (?2 IS NULL OR user_id = ?2) ORDER BY started_at, id");
    s.bind(1, from_ms);
    if (user_id)
        s.bind(2, *user_id);
    else
        s.bind_null(2);
    std::vector<CallRecord> out;
    while (s.step()) {
        out.push_back(CallRecord{s.int_at(0), s.text_at(1), s.text_at(2), s.int_at(3), s.int_at(4), s.int_at(5),
                                 s.int_at(6), s.int_at(7), s.int_at(8), s.int_at(9), s.int_at(10),
                                 static_cast<int>(s.int_at(11))});
    }
    return out;
}

}  // namespace vx
