// Usage summary, the public price list and the market ranking.
#include <charconv>

#include "catalogue.hpp"
#include "http/replies.hpp"
#include "http/routes.hpp"
#include "metering.hpp"

namespace vx {

using nlohmann::json;

namespace {

// A text that is missing, malformed or too large for int gives the fallback, while a readable
// number is pulled into the range. With fallback 8 and range 1 to 100, "500" gives 100, "0" gives
// 1 and "12x" gives 8.
int int_param(const httplib::Request& req, const char* name, int fallback, int low, int high) {
    const auto text = req.get_param_value(name);
    int value = fallback;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The reset is needed because `from_chars` has already stored 12 when it stops at the "x" of
    // "12x".
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) value = fallback;
    return std::clamp(value, low, high);
}

}  // namespace

void register_usage_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/api/tm/usage/summary", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        const int hours = int_param(req, "hours", 720, 1, 24 * 366);
        const auto now = ctx.clock.now_ms();
        // Widened before multiplying: the longest span, 8784 hours, is 31,622,400,000 ms and would
        // overflow an int.
        const auto from = now - static_cast<std::int64_t>(hours) * 3600 * 1000;
        send_json(res, 200,
                  {{"summary", usage_summary(ctx.calls.since(from, user->id), ctx.calls.timings_since(from, user->id))},
                   {"hours", hours},
                   {"from", from},
                   {"to", now}});
    });

    // Needs no sign-in. The figures are the catalogue's own, the same ones the app's model list
    // shows under other member names.
    server.Get("/pricing.json", [](const httplib::Request&, httplib::Response& res) {
        json models = json::array();
        for (const auto& m : catalogue_models())
            models.push_back({{"match", m.id},
                              {"name", m.name},
                              {"vendor", m.vendor},
                              {"context", m.context},
                              {"input", m.input_usd},
                              {"output", m.output_usd},
                              {"modalities", m.images ? json{"text", "image"} : json{"text"}}});
        send_json(res, 200, {{"currency", "USD"}, {"unit", "per_million_tokens"}, {"models", models}});
    });

    server.Get("/api/market/index/ranking", [&ctx](const httplib::Request& req, httplib::Response& res) {
        RankingQuery q;
        // The clock is read once, so the ranking's window and the calls fetched for it end at the
        // same moment.
        q.now_ms = ctx.clock.now_ms();
        const auto scope = req.get_param_value("scope");
        // Without a scope, or with "day", the window stays as `RankingQuery` sets it.
        if (scope == "week")
            q.window_ms = 7LL * 24 * 3600 * 1000;
        else if (!scope.empty() && scope != "day")
            return send_error(res, 400, "invalid_scope", "scope 只支持 day 或 week");
        if (req.has_param("interval")) {
            q.interval_ms = parse_interval_ms(req.get_param_value("interval"));
            // Intervals under a minute are refused: 30 seconds come to 30000, below the 60000
            // needed.
            if (q.interval_ms < 60 * 1000) return send_error(res, 400, "invalid_interval", "interval 无效");
        }
        q.limit = int_param(req, "limit", 8, 1, 100);
        q.offset = int_param(req, "offset", 0, 0, 100000);
        q.fx = ctx.config.fx;
        // Calls are fetched from seven days before the window begins, so a week's ranking is given
        // 14 days of them.
        const std::int64_t reach = q.window_ms + 7LL * 24 * 3600 * 1000;
        // No user id is passed, unlike in the summary: the ranking is made from the calls of all
        // users.
        send_json(res, 200, market_ranking(ctx.calls.since(q.now_ms - reach, std::nullopt), q));
    });
}

}  // namespace vx
