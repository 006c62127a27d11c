/*
 * Checks the metering arithmetic on hand-made call records, without a service or a real clock. One
 * group covers the usage summary with its totals, rates, latencies and per-model rows, another the
 * market ranking with paging and week-on-week change, and the last the short number and interval
 * formats. Expected values can all be worked out by hand from the records listed in each test.
 */
#include "metering.hpp"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Fixes the user id at 1, the provider at "local" and reasoning tokens at 0. All the number
// arguments share one type, so a swapped pair would compile unnoticed.
CallRecord call(const char* model, std::int64_t at, std::int64_t in, std::int64_t cached, std::int64_t out,
                std::int64_t cost, std::int64_t latency, std::int64_t ttft, int status = 200) {
    return CallRecord{1, model, "local", at, in, cached, out, 0, cost, latency, ttft, status};
}

TEST(UsageSummary, FiguresFromCalls) {
    std::vector<CallRecord> calls = {
        call("a", 0, 1000, 400, 100, 500, 1000, 200),         call("a", 0, 1000, 0, 300, 900, 2000, 500),
        call("b", 0, 2000, 600, 100, 300, 500, 100),          call("b", 0, 0, 0, 0, 0, 40, 0, 500),
        call("b", 0, 0, 0, 0, 0, 30, 0, kClientClosedStatus),
    };
    calls[0].reasoning_tokens = 40;
    const auto s = usage_summary(calls);
    EXPECT_EQ(s["requests"], 5);
    EXPECT_EQ(s["input_tokens"], 4000);
    EXPECT_EQ(s["output_tokens"], 500);
    // The total is input plus output, 4000 + 500. Neither the cached nor the reasoning tokens are
    // added on top.
    EXPECT_EQ(s["total_tokens"], 4500);
    EXPECT_EQ(s["cached_tokens"], 1000);
    // Cached input over all input: 1000 / 4000.
    EXPECT_DOUBLE_EQ(s["cache_hit_rate"].get<double>(), 0.25);
    EXPECT_EQ(s["reasoning_tokens"], 40);
    EXPECT_EQ(s["cost_micro_usd"], 1700);
    EXPECT_EQ(s["unit_cost_micro_usd_per_m"], 377778);  // 1700 / 4500 tokens, per million
    // Only the 500 error counts; a client hanging up is not the service failing.
    EXPECT_DOUBLE_EQ(s["error_rate"].get<double>(), 0.2);
    // Latency figures cover the three successful calls.
    EXPECT_DOUBLE_EQ(s["avg_latency_ms"].get<double>(), 3500.0 / 3);
    EXPECT_DOUBLE_EQ(s["avg_ttft_ms"].get<double>(), 800.0 / 3);
    // The 95th percentile of three values is the largest, since ceil(0.95 * 3) = 3.
    EXPECT_EQ(s["p95_latency_ms"], 2000);
    // Speed counts only the time after the first token: 1000 - 200, 2000 - 500 and 500 - 100 ms,
    // together 2.7 seconds for 500 tokens.
    EXPECT_DOUBLE_EQ(s["gen_tps"].get<double>(), 500.0 / (0.8 + 1.5 + 0.4));
    EXPECT_DOUBLE_EQ(s["avg_output_tokens"].get<double>(), 500.0 / 3);
    ASSERT_EQ(s["models"].size(), 2u);
    EXPECT_EQ(s["models"][0]["model"], "a");  // more tokens first
    // Model a has 2000 in and 400 out, ahead of the 2100 of model b.
    EXPECT_EQ(s["models"][0]["total_tokens"], 2400);
    EXPECT_EQ(s["models"][1]["requests"], 3);
    EXPECT_EQ(s["models"][1]["cost_micro_usd"], 300);
}

// With no calls every ratio would divide by zero, so the summary has to return plain zeros.
TEST(UsageSummary, EmptyIsAllZero) {
    const auto s = usage_summary({});
    EXPECT_EQ(s["requests"], 0);
    EXPECT_EQ(s["cache_hit_rate"], 0.0);
    EXPECT_EQ(s["p95_latency_ms"], 0);
    EXPECT_TRUE(s["models"].empty());
}

TEST(MarketRanking, RowsShareSparkAndWeekChange) {
    // A fixed `now` makes every bucket edge exact, and 100 days leaves room for last week's
    // window.
    const std::int64_t hour = 3600 * 1000, day = 24 * hour, now = 100 * day;
    const std::vector<CallRecord> calls = {
        call("deepseek-v4-pro", now - 8 * day + hour, 500, 0, 500, 0, 1, 1),  // same window last week
        call("deepseek-v4-pro", now - 2 * hour, 1000, 0, 500, 1500, 1, 1),
        call("deepseek-v4-pro", now - 10 * 60 * 1000, 1000, 0, 500, 1500, 1, 1),
        call("mystery", now - 3 * hour, 900, 0, 100, 0, 1, 1),
        call("mystery", now - 1 * hour, 900, 0, 100, 0, 1, 1, 500),  // failures are not traffic
        call("gpt-5.2", now - 2 * day, 99999, 0, 1, 0, 1, 1),        // outside the day
    };
    RankingQuery q;
    q.now_ms = now;
    const auto r = market_ranking(calls, q);
    ASSERT_EQ(r["rows"].size(), 2u);
    const auto& top = r["rows"][0];
    EXPECT_EQ(top["rank"], 1);
    EXPECT_EQ(top["model"], "deepseek-v4-pro");
    EXPECT_EQ(top["name"], "DeepSeek V4 Pro");
    EXPECT_EQ(top["vendor"], "DeepSeek");
    EXPECT_EQ(top["tokens"], "3.0K");
    // 3000 of 4000 tokens; the failed "mystery" call adds nothing to either side.
    EXPECT_EQ(top["share"], "75.0%");
    EXPECT_DOUBLE_EQ(top["blend_usd"].get<double>(), 1.0);  // 3000 micro-dollars over 3000 tokens
    // The same day-long window a week earlier held 1000 tokens, and going from 1000 to 3000 is a
    // rise of 200%.
    EXPECT_EQ(top["wow"], "+200.0%");
    ASSERT_EQ(top["spark"].size(), 24u);
    EXPECT_EQ(top["spark"][23], 1500);  // the last quarter hour
    // 24 buckets of 15 minutes span six hours. A call exactly two hours old is 16 quarter hours
    // after the start, so it opens bucket 16.
    EXPECT_EQ(top["spark"][16], 1500);  // two hours back
    EXPECT_EQ(r["rows"][1]["vendor"], "local");
    // "mystery" has no traffic last week to compare with, so it gets a word in place of a
    // percentage.
    EXPECT_EQ(r["rows"][1]["wow"], "new");
    EXPECT_EQ(r["fx"], 7.2);

    q.offset = 1;
    q.limit = 5;
    const auto paged = market_ranking(calls, q);
    ASSERT_EQ(paged["rows"].size(), 1u);
    // The rank is the place in the full list, not on the page, and a limit beyond the end just
    // returns fewer rows.
    EXPECT_EQ(paged["rows"][0]["rank"], 2);
}

TEST(TokenFigures, ShortForms) {
    for (auto [n, text] : std::vector<std::pair<std::int64_t, const char*>>{
             {999, "999"}, {12800, "12.8K"}, {182400, "182K"}, {1000000, "1.0M"}, {12345678, "12M"}})
        EXPECT_EQ(format_token_count(n), text) << n;
    EXPECT_EQ(parse_interval_ms("15m"), 15 * 60 * 1000);
    EXPECT_EQ(parse_interval_ms("1h"), 3600 * 1000);
    // Unreadable text yields 0, so callers can tell it from a real interval.
    EXPECT_EQ(parse_interval_ms("x"), 0);
}

}  // namespace
}  // namespace vx
