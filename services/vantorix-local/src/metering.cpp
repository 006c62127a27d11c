/*
 * Turns lists of recorded calls into JSON for display. The usage summary walks the calls once,
 * adding up overall and per-model totals, then derives averages, rates and a p95 latency from
 * them. The market ranking keeps successful calls only, adds them up per model for a window ending
 * at the query's own clock value, and compares that with the same window a week earlier. Both rely
 * on the same status tests and order models by tokens. Nothing is kept between calls, so the
 * caller decides which records are covered.
 */
#include "metering.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "catalogue.hpp"

namespace vx {

using nlohmann::json;

bool is_error_status(int status) { return status >= 400 && status != kClientClosedStatus; }

namespace {

// Not the negation of is_error_status: 499 fails both tests, so such a call adds its tokens and
// cost to the usage summary but touches neither the error count nor the latency figures.
bool is_success(int status) { return status < 400; }

// Running sums for one model over calls of every status; `cost` is in micro-dollars.
struct ModelTotals {
    std::string provider;
    std::int64_t requests = 0;
    std::int64_t tokens = 0;
    std::int64_t cost = 0;
};

// Rounds to the given number of decimals. snprintf cuts anything longer than the buffer and still
// terminates it.
std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace

// Totals cover every call, while latency, first-token and speed figures cover successes only. An
// empty `calls` gives zeros and an empty model list.
json usage_summary(const std::vector<CallRecord>& calls, const std::vector<ModelTimings>& timings) {
    std::int64_t input = 0, output = 0, cached = 0, reasoning = 0, cost = 0, errors = 0, successes = 0;
    double ttft_sum = 0, latency_sum = 0, gen_seconds = 0;
    std::int64_t ttft_count = 0, gen_tokens = 0;
    std::vector<std::int64_t> latencies;
    std::map<std::string, ModelTotals> per_model;

    for (const auto& c : calls) {
        input += c.input_tokens;
        output += c.output_tokens;
        cached += c.cached_tokens;
        reasoning += c.reasoning_tokens;
        cost += c.cost_micro_usd;
        if (is_error_status(c.status)) ++errors;
        auto& row = per_model[c.model];
        // The last call seen for a model decides which provider its row shows.
        row.provider = c.provider;
        row.requests += 1;
        row.tokens += c.input_tokens + c.output_tokens;
        row.cost += c.cost_micro_usd;
        // The order matters here: the sums above must include failed and abandoned calls, and what
        // follows must not.
        if (!is_success(c.status)) continue;
        ++successes;
        latency_sum += static_cast<double>(c.latency_ms);
        latencies.push_back(c.latency_ms);
        // A first-token time of 0 is treated as not measured; counting it would pull the average
        // down.
        if (c.ttft_ms > 0) {
            ttft_sum += static_cast<double>(c.ttft_ms);
            ++ttft_count;
        }
        if (c.output_tokens > 0) {
            // Generation time is what follows the first token; a call that answered at once counts 1 ms.
            gen_tokens += c.output_tokens;
            // With a latency of 1200 ms, a first token at 200 ms and 100 output tokens, this adds
            // 1.0 s, which alone would give 100 tokens per second. The floor of 1 ms keeps the
            // divisor above zero.
            gen_seconds += static_cast<double>(std::max<std::int64_t>(c.latency_ms - c.ttft_ms, 1)) / 1000.0;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    std::int64_t p95 = 0;
    if (!latencies.empty()) {
        // Nearest-rank percentile: 10 latencies give ceil(9.5) = 10, so index 9, the slowest call.
        // The rank is 1-based, hence the subtraction, and the result is a latency that really
        // occurred, not an interpolated one.
        auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(latencies.size())));
        p95 = latencies[std::max<std::size_t>(rank, 1) - 1];
    }
    const std::int64_t total = input + output;
    const auto requests = static_cast<std::int64_t>(calls.size());

    std::vector<std::pair<std::string, ModelTotals>> rows(per_model.begin(), per_model.end());
    // The rows arrive in model-name order from the map, and the stable sort keeps that order
    // between models with equal tokens.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second.tokens > b.second.tokens; });
    // A percentile without a value becomes JSON null, which differs from a measured 0.
    auto optional_ms = [](const std::optional<std::int64_t>& ms) { return ms ? json(*ms) : json(nullptr); };
    json models = json::array();
    for (const auto& [model, t] : rows) {
        json row = {{"provider", t.provider},
                    {"model", model},
                    {"requests", t.requests},
                    {"total_tokens", t.tokens},
                    {"cost_micro_usd", t.cost}};
        // A model without an entry in `timings` gets a row that lacks these three keys altogether,
        // so readers must allow for absent as well as null.
        const auto found = std::find_if(timings.begin(), timings.end(),
                                        [&model](const ModelTimings& m) { return m.model == model; });
        if (found != timings.end()) {
            row["ttft_p50_ms"] = optional_ms(found->ttft_p50_ms);
            row["ttft_p95_ms"] = optional_ms(found->ttft_p95_ms);
            row["error_rate"] = found->error_rate;
        }
        models.push_back(std::move(row));
    }

    // An empty denominator gives 0 and not NaN or infinity, which JSON numbers cannot express.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    // The unit cost scales micro-dollars per token to a million tokens: 500 micro-dollars for 1000
    // tokens gives 500000, that is 0.50 dollars per million.
    return json{
        {"total_tokens", total},
        {"requests", requests},
        {"input_tokens", input},
        {"output_tokens", output},
        {"cache_hit_rate", ratio(static_cast<double>(cached), static_cast<double>(input))},
        {"cached_tokens", cached},
        {"reasoning_tokens", reasoning},
        {"cost_micro_usd", cost},
        {"unit_cost_micro_usd_per_m", std::llround(ratio(static_cast<double>(cost) * 1e6, static_cast<double>(total)))},
        {"gen_tps", ratio(static_cast<double>(gen_tokens), gen_seconds)},
        {"avg_ttft_ms", ratio(ttft_sum, static_cast<double>(ttft_count))},
        {"avg_latency_ms", ratio(latency_sum, static_cast<double>(successes))},
        {"p95_latency_ms", p95},
        {"error_rate", ratio(static_cast<double>(errors), static_cast<double>(requests))},
        {"avg_output_tokens", ratio(static_cast<double>(output), static_cast<double>(successes))},
        {"models", models},
    };
}

std::string format_token_count(std::int64_t count) {
    const auto n = static_cast<double>(count);
    // One decimal is kept while the figure is short and dropped from 10M and from 100K on: 12800
    // gives 12.8K, 182000 gives 182K.
    if (count >= 1'000'000) return fixed(n / 1e6, count >= 10'000'000 ? 0 : 1) + "M";
    if (count >= 1'000) return fixed(n / 1e3, count >= 100'000 ? 0 : 1) + "K";
    return std::to_string(count);
}

// Reads digits followed by one unit letter, so "15m" gives 15 * 60 * 1000 = 900000. A sign, a
// space or a decimal point makes the result 0.
std::int64_t parse_interval_ms(const std::string& text) {
    if (text.size() < 2) return 0;
    std::int64_t value = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // The size test runs before the next digit is added, so the value can reach 1000009 at
        // most, and even in hours the product fits easily in 64 bits.
        if (text[i] < '0' || text[i] > '9' || value > 100000) return 0;
        value = value * 10 + (text[i] - '0');
    }
    switch (text.back()) {
        case 's':
            return value * 1000;
        case 'm':
            return value * 60 * 1000;
        case 'h':
            return value * 3600 * 1000;
        default:
            return 0;
    }
}

// `interval_ms` must be positive, because it divides the sparkline offsets.
json market_ranking(const std::vector<CallRecord>& calls, const RankingQuery& q) {
    constexpr int kSparkPoints = 24;
    constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;
    struct Row {
        std::string provider;
        std::int64_t tokens = 0;
        std::int64_t cost = 0;
        std::int64_t previous_tokens = 0;
        std::vector<std::int64_t> spark = std::vector<std::int64_t>(kSparkPoints, 0);
    };
    std::map<std::string, Row> rows;
    std::int64_t all_tokens = 0;
    const std::int64_t from = q.now_ms - q.window_ms;
    // The sparkline has its own span of 24 intervals, independent of the window: with the default
    // 15 minutes it shows the last 6 hours of a 24-hour window.
    const std::int64_t spark_from = q.now_ms - q.interval_ms * kSparkPoints;
    for (const auto& c : calls) {
        if (!is_success(c.status)) continue;
        const std::int64_t tokens = c.input_tokens + c.output_tokens;
        // The window includes its start and excludes `now_ms`. That upper bound also keeps the
        // sparkline index at 23 or below.
        if (c.started_at >= from && c.started_at < q.now_ms) {
            auto& r = rows[c.model];
            r.provider = c.provider;
            r.tokens += tokens;
            r.cost += c.cost_micro_usd;
            all_tokens += tokens;
            if (c.started_at >= spark_from)
                r.spark[static_cast<std::size_t>((c.started_at - spark_from) / q.interval_ms)] += tokens;
        } else if (c.started_at >= from - kWeekMs && c.started_at < q.now_ms - kWeekMs) {
            // This can create a row for a model used only a week ago; it has no current tokens and
            // is dropped below.
            rows[c.model].previous_tokens += tokens;
        }
    }
    std::vector<std::pair<std::string, Row>> ordered;
    // Requiring tokens also keeps the price and share divisions below away from zero.
    for (auto& [model, row] : rows)
        if (row.tokens > 0) ordered.emplace_back(model, std::move(row));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second.tokens > b.second.tokens; });

    json out = json::array();
    // An offset past the end gives no rows, while `total` still reports how many models were
    // ranked, so a pager can work from it.
    for (int i = q.offset; i < static_cast<int>(ordered.size()) && i < q.offset + q.limit; ++i) {
        const auto& [model, r] = ordered[static_cast<std::size_t>(i)];
        // Models the catalogue does not know appear under their raw model name and the provider
        // from the calls.
        const auto* entry = find_catalogue_model(model);
        std::string wow = "new";
        if (r.previous_tokens > 0) {
            const double change =
                (static_cast<double>(r.tokens) / static_cast<double>(r.previous_tokens) - 1.0) * 100.0;
            // 150 tokens against 120 a week earlier gives +25.0%. Only the plus is added by hand,
            // since a negative number prints its own sign. Without earlier tokens the text stays
            // "new".
            wow = (change >= 0 ? "+" : "") + fixed(change, 1) + "%";
        }
        // Micro-dollars per token equal dollars per million tokens, so the price needs no scaling:
        // 3000 micro-dollars for 1500 tokens is 2.0.
        out.push_back({
            {"rank", i + 1},
            {"model", model},
            {"name", entry ? entry->name : model},
            {"vendor", entry ? entry->vendor : r.provider},
            {"tokens", format_token_count(r.tokens)},
            // Effective blended price actually paid, in dollars per million tokens.
            {"blend_usd", static_cast<double>(r.cost) / static_cast<double>(r.tokens)},
            {"share", fixed(100.0 * static_cast<double>(r.tokens) / static_cast<double>(all_tokens), 1) + "%"},
            {"spark", r.spark},
            {"wow", wow},
        });
    }
    return json{{"rows", out}, {"fx", q.fx}, {"total", ordered.size()}};
}

}  // namespace vx
