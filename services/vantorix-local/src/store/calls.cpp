/*
 * Writes one row per gateway call and reads them back, either as full records or as per-model
 * percentiles and error rates computed in SQL. Both readers take a start time and an optional
 * user, where no user means everyone.
 */
#include "store/calls.hpp"

#include "metering.hpp"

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

// The selected columns follow the field order of CallRecord, which is filled by position, so a
// change to one needs the same change in the other. Calls with equal start times are ordered by
// row id.
std::vector<CallRecord> CallStore::since(std::int64_t from_ms, std::optional<std::int64_t> user_id) const {
    auto guard = db_.lock();
    auto s = db_.prepare(
        "SELECT user_id, model, provider, started_at, input_tokens, cached_tokens, output_tokens, reasoning_tokens, "
        "cost_micro_usd, latency_ms, ttft_ms, status FROM calls "
        "WHERE started_at >= ?1 AND (?2 IS NULL OR user_id = ?2) ORDER BY started_at, id");
    s.bind(1, from_ms);
    // A NULL in ?2 makes the first half of the OR true for every row, so one SQL text serves both
    // the single-user and the everyone case.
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

std::vector<ModelTimings> CallStore::timings_since(std::int64_t from_ms, std::optional<std::int64_t> user_id) const {
    // Nearest rank: the p-th percentile of n sorted values is the first at a position of p * n / 100 or
    // more, so both percentiles are the smallest value ranked at or past that point.
    auto guard = db_.lock();
    // With 20 timed calls, pos * 100 >= 1000 first holds at position 10 for p50, and >= 1900 at
    // position 19 for p95. With 4 calls the positions are 2 and 4. The LEFT JOIN keeps models
    // without a timed successful call, whose percentiles are then NULL. The CAST prevents integer
    // division, so 1 error in 4 requests gives 0.25 and not 0. Calls with status ?3 count as
    // requests but not as errors.
    auto s = db_.prepare(R"sql(
WITH recent AS (
  SELECT model, status, ttft_ms FROM calls WHERE started_at >= ?1 AND (?2 IS NULL OR user_id = ?2)),
ranked AS (
  SELECT model, ttft_ms, ROW_NUMBER() OVER (PARTITION BY model ORDER BY ttft_ms) AS pos,
         COUNT(*) OVER (PARTITION BY model) AS n
  FROM recent WHERE status < 400 AND ttft_ms > 0),
ttft AS (
  SELECT model, MIN(CASE WHEN pos * 100 >= n * 50 THEN ttft_ms END) AS p50,
         MIN(CASE WHEN pos * 100 >= n * 95 THEN ttft_ms END) AS p95
  FROM ranked GROUP BY model),
outcome AS (
  SELECT model, COUNT(*) AS requests, SUM(status >= 400 AND status <> ?3) AS errors FROM recent GROUP BY model)
SELECT o.model, t.p50, t.p95, CAST(o.errors AS REAL) / o.requests
FROM outcome o LEFT JOIN ttft t ON t.model = o.model ORDER BY o.model)sql");
    s.bind(1, from_ms);
    if (user_id)
        s.bind(2, *user_id);
    else
        s.bind_null(2);
    s.bind(3, kClientClosedStatus);
    std::vector<ModelTimings> out;
    while (s.step()) {
        ModelTimings t{s.text_at(0), std::nullopt, std::nullopt, s.double_at(3)};
        // int_at() turns NULL into 0, so the check is needed to keep "no timing" apart from a time
        // of 0.
        if (!s.is_null(1)) t.ttft_p50_ms = s.int_at(1);
        if (!s.is_null(2)) t.ttft_p95_ms = s.int_at(2);
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace vx
