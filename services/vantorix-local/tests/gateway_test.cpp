/*
 * Tests the OpenAI-style gateway end to end: replies whole and streamed, errors, metering, and the
 * model catalogue. The fixture starts a service, signs a user in and obtains that user's gateway
 * key. Model calls go out with the key, while usage is read back with the session, so a call's
 * effect is checked through the summary it produces. Each test gets a new fixture, so request
 * counts start from zero. Prompts such as "fail: 502" or "long: 40" steer the local model's
 * answer.
 */
#include <gtest/gtest.h>

#include <map>

#include "metering.hpp"
#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

// The system message is the same in each request built here, which gives even different prompts a
// shared beginning that can count as cached input.
json chat_request(const std::string& prompt, bool stream, json extra = json::object()) {
    json r = {{"model", "deepseek-v4-pro"},
              {"stream", stream},
              {"messages",
               json::array({{{"role", "system"}, {"content", "be brief"}}, {{"role", "user"}, {"content", prompt}}})}};
    // Merges at the top level only: a key in `extra` replaces the whole value built above, so
    // passing "messages" would drop the system message too.
    r.update(extra);
    return r;
}

/// The data payloads of a server-sent event stream, in order.
std::vector<std::string> sse_payloads(const std::string& body) {
    std::vector<std::string> out;
    // Each frame ends with a blank line. In "data: a\n\ndata: [DONE]\n\n" the first end is 7, the
    // next search starts at 9, and the payloads are "a" and "[DONE]". A tail without its blank
    // line is dropped.
    std::size_t pos = 0, end;
    while ((end = body.find("\n\n", pos)) != std::string::npos) {
        std::string frame = body.substr(pos, end - pos);
        // Six is the length of "data: ". Frames that start otherwise are skipped.
        if (frame.starts_with("data: ")) out.push_back(frame.substr(6));
        pos = end + 2;
    }
    return out;
}

// The members are initialised in declaration order and each one uses those before it, so the order
// must stay: service, client, session, key. Destruction runs the other way, which lets the client
// go before the service.
class Gateway : public ::testing::Test {
protected:
    RunningService svc;
    httplib::Client c = svc.client();
    std::string session = svc.sign_in("gw@x.io");
    std::string key = svc.gateway_key(session);

    httplib::Result post(const json& body) {
        return c.Post("/v1/chat/completions", bearer(key), body.dump(), "application/json");
    }
    // 720 hours are 30 days, wide enough to hold whatever a test has just sent. This endpoint
    // takes the session, not the gateway key.
    json summary() { return body_of(c.Get("/api/tm/usage/summary?hours=720", bearer(session)))["summary"]; }
};

TEST_F(Gateway, RejectsMissingOrWrongKeyInOpenAiShape) {
    // The last case is a valid session token: being signed in does not make it a gateway key.
    for (const std::string& k : {std::string(), std::string("vx-wrong"), session}) {
        auto reply = c.Post("/v1/chat/completions", bearer(k), chat_request("hi", false).dump(), "application/json");
        EXPECT_EQ(reply->status, 401);
        EXPECT_EQ(body_of(reply)["error"]["code"], "invalid_api_key");
    }
    // The key is right here, so the 400 comes from the body, which has no messages.
    auto bad = post(json{{"model", "x"}});
    EXPECT_EQ(bad->status, 400);
}

// Nesting far past any real request is refused with its reason, on the gateway and on the API.
TEST_F(Gateway, RefusesJsonNestedTooDeep) {
    // Built as text, so the test itself never has to hold or serialise a value nested 100,000
    // levels deep.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    const std::string text = "请求的 JSON 嵌套超过 64 层";
    auto gateway =
        c.Post("/v1/chat/completions", bearer(key), R"({"model":"x","messages":)" + deep + "}", "application/json");
    EXPECT_EQ(gateway->status, 400);
    EXPECT_EQ(body_of(gateway)["error"]["message"], text);
    auto api = c.Post("/api/auth/send-code", R"({"email":)" + deep + "}", "application/json");
    EXPECT_EQ(api->status, 400);
    // The API puts the text at the top level, whereas the gateway nests it under "error" as its
    // clients expect.
    EXPECT_EQ(body_of(api)["message"], text);
}

TEST_F(Gateway, StreamCarriesSameTextAsWholeReplyWithReasoningAndUsage) {
    // Sent first for two reasons: it is the baseline for the streamed text, and it puts the prompt
    // in the cache that the last check relies on.
    auto whole = body_of(post(chat_request("say hi", false, {{"reasoning_effort", "high"}})));
    const std::string text = whole["choices"][0]["message"]["content"];
    EXPECT_FALSE(whole["choices"][0]["message"]["reasoning_content"].get<std::string>().empty());

    auto streamed = post(
        chat_request("say hi", true, {{"reasoning_effort", "high"}, {"stream_options", {{"include_usage", true}}}}));
    ASSERT_EQ(streamed->status, 200);
    EXPECT_NE(streamed->get_header_value("Content-Type").find("text/event-stream"), std::string::npos);
    const auto payloads = sse_payloads(streamed->body);
    // Also guards the call to back() below, which is undefined on an empty vector.
    ASSERT_GE(payloads.size(), 4u);
    EXPECT_EQ(payloads.back(), "[DONE]");
    std::string content, reasoning;
    json usage;
    bool reasoning_before_content = true;
    // Leaves out the last payload, "[DONE]", which is not JSON.
    for (std::size_t i = 0; i + 1 < payloads.size(); ++i) {
        auto chunk = json::parse(payloads[i]);
        // Read before the check for empty choices, because a chunk that carries usage may have no
        // choices and would be skipped.
        if (chunk.contains("usage")) usage = chunk["usage"];
        if (chunk["choices"].empty()) continue;
        const auto& delta = chunk["choices"][0]["delta"];
        if (delta.contains("reasoning_content")) {
            reasoning += delta["reasoning_content"].get<std::string>();
            // Once a reasoning piece arrives after any content, this turns false and stays false.
            reasoning_before_content = reasoning_before_content && content.empty();
        }
        if (delta.contains("content")) content += delta["content"].get<std::string>();
    }
    EXPECT_EQ(content, text);
    EXPECT_EQ(reasoning, whole["choices"][0]["message"]["reasoning_content"]);
    EXPECT_TRUE(reasoning_before_content);
    EXPECT_EQ(usage["completion_tokens"], whole["usage"]["completion_tokens"]);
    EXPECT_GT(usage["completion_tokens_details"]["reasoning_tokens"], 0);
    // The identical prompt is now in the simulated cache.
    EXPECT_GT(usage["prompt_tokens_details"]["cached_tokens"], 0);
}

TEST_F(Gateway, StreamsToolCallsWhenOffered) {
    json tools =
        json::array({{{"type", "function"}, {"function", {{"name", "bash"}, {"parameters", json::object()}}}}});
    auto reply = post(chat_request("run: echo hi", true, {{"tools", tools}}));
    json call;
    std::string finish;
    for (const auto& p : sse_payloads(reply->body)) {
        if (p == "[DONE]") continue;
        auto chunk = json::parse(p);
        if (chunk["choices"].empty()) continue;
        const auto& choice = chunk["choices"][0];
        // Keeps the last chunk's call and joins nothing, so the test expects the whole call,
        // arguments included, in a single chunk.
        if (choice["delta"].contains("tool_calls")) call = choice["delta"]["tool_calls"][0];
        // The value can be null while the reply is still running, and converting null to a string
        // would throw.
        if (choice["finish_reason"].is_string()) finish = choice["finish_reason"];
    }
    EXPECT_EQ(finish, "tool_calls");
    EXPECT_EQ(call["index"], 0);
    EXPECT_EQ(call["function"]["name"], "bash");
    // The arguments are a string that itself holds JSON, hence the second parse.
    EXPECT_EQ(json::parse(call["function"]["arguments"].get<std::string>())["command"], "echo hi");
}

TEST_F(Gateway, MetersCallsIntoSummaryAndMarket) {
    auto first = body_of(post(chat_request("one", false)));
    auto second = body_of(post(chat_request("long: 40", false)));
    auto failed = post(chat_request("fail: 502", false));
    EXPECT_EQ(failed->status, 502);
    EXPECT_FALSE(body_of(failed)["error"]["message"].get<std::string>().empty());

    const auto s = summary();
    const std::int64_t in =
        first["usage"]["prompt_tokens"].get<std::int64_t>() + second["usage"]["prompt_tokens"].get<std::int64_t>();
    const std::int64_t out = first["usage"]["completion_tokens"].get<std::int64_t>() +
                             second["usage"]["completion_tokens"].get<std::int64_t>();
    // The failed call counts as a request but adds no tokens: the sums below come from the two
    // successes alone.
    EXPECT_EQ(s["requests"], 3);
    EXPECT_EQ(s["input_tokens"], in);
    EXPECT_EQ(s["output_tokens"], out);
    EXPECT_EQ(s["total_tokens"], in + out);
    EXPECT_DOUBLE_EQ(s["error_rate"].get<double>(), 1.0 / 3);
    EXPECT_GT(s["avg_latency_ms"].get<double>(), 0);
    EXPECT_GT(s["gen_tps"].get<double>(), 0);
    // deepseek-v4-pro lists at $0.55 in / $2.19 out per million tokens; cached input costs a tenth.
    const auto cached = first["usage"]["prompt_tokens_details"]["cached_tokens"].get<double>() +
                        second["usage"]["prompt_tokens_details"]["cached_tokens"].get<double>();
    EXPECT_GT(cached, 0);  // the shared system message
    EXPECT_EQ(s["cached_tokens"], cached);
    // Dollars per million tokens equal micro-dollars per token, so no scaling is needed. With 100
    // tokens in, 40 of them cached, and 10 out: 60 × 0.55 + 40 × 0.055 + 10 × 2.19 = 57.1. The
    // tolerance of 1.0 leaves room for costs kept as whole micro-dollars.
    EXPECT_NEAR(s["cost_micro_usd"].get<double>(),
                (static_cast<double>(in) - cached) * 0.55 + cached * 0.055 + static_cast<double>(out) * 2.19, 1.0);
    ASSERT_EQ(s["models"].size(), 1u);
    EXPECT_EQ(s["models"][0]["requests"], 3);

    auto market = body_of(c.Get("/api/market/index/ranking?scope=day&limit=8&offset=0&interval=15m"));
    ASSERT_EQ(market["rows"].size(), 1u);
    EXPECT_EQ(market["rows"][0]["model"], "deepseek-v4-pro");
    // Only one model has been called on this service, so it holds the entire market.
    EXPECT_EQ(market["rows"][0]["share"], "100.0%");
    // The calls were just made, so their input and output tokens fall in the newest interval, the
    // last entry.
    EXPECT_EQ(market["rows"][0]["spark"].back(), in + out);
    EXPECT_EQ(c.Get("/api/market/index/ranking?scope=year")->status, 400);

    // Another user's summary is empty.
    auto other = svc.sign_in("quiet@x.io");
    EXPECT_EQ(body_of(c.Get("/api/tm/usage/summary?hours=720", bearer(other)))["summary"]["requests"], 0);
    // Calls older than the window drop out.
    svc.clock().advance_ms(2LL * 3600 * 1000);
    // The clock moved two hours, past this one-hour window but far within the session's 30 days,
    // so the request is still signed in.
    EXPECT_EQ(body_of(c.Get("/api/tm/usage/summary?hours=1", bearer(session)))["summary"]["requests"], 0);
}

TEST_F(Gateway, SummaryGivesEachModelItsFirstTokenTimesAndErrorRate) {
    // The failure sits between two successes of the same model, so all three must land in one row.
    for (const char* prompt : {"one", "fail: 500", "two"}) post(chat_request(prompt, false));
    const auto s = summary();
    EXPECT_EQ(s["requests"], 3);
    ASSERT_EQ(s["models"].size(), 1u);
    const auto& row = s["models"][0];
    EXPECT_EQ(row["requests"], 3);
    EXPECT_DOUBLE_EQ(row["error_rate"].get<double>(), 1.0 / 3);
    // The field is null for a model without successful calls, and reading null as a number below
    // would throw.
    ASSERT_TRUE(row["ttft_p50_ms"].is_number_integer());
    EXPECT_GE(row["ttft_p95_ms"].get<std::int64_t>(), row["ttft_p50_ms"].get<std::int64_t>());
}

TEST_F(Gateway, FirstTokenPercentilesAreNearestRankOverSuccessfulCalls) {
    // The records below go straight into the store, bypassing the gateway, so they need the
    // numeric id the gateway would have found from the key.
    const auto user = body_of(c.Get("/api/account", bearer(session)))["user"]["id"].get<std::int64_t>();
    // Taken from the service's own clock, so the records fall inside the window the summary asks
    // for.
    const auto now = svc.clock().now_ms();
    auto record = [&](std::int64_t user_id, const char* model, std::int64_t ttft, int status) {
        // Filled by position, so it must follow the field order of CallRecord: 10 input and 10
        // output tokens, no cached or reasoning tokens, no cost, and a latency 50 ms above the
        // first-token time.
        svc.context().calls.record(CallRecord{user_id, model, "local", now, 10, 0, 10, 0, 0, ttft + 50, ttft, status});
    };
    // Twenty successes out of order, 100 ms to 2000 ms; the failures' times must not count.
    for (int i = 0; i < 20; ++i) record(user, "fast", ((i * 7) % 20 + 1) * 100, 200);
    record(user, "fast", 9999, 500);
    record(user, "fast", 9999, kClientClosedStatus);
    record(user, "broken", 0, 503);
    // At 1 ms this would shift the ranks and the call count if the summary did not keep users
    // apart.
    record(user + 1000, "fast", 1, 200);  // someone else's call

    const auto s = summary();
    std::map<std::string, json> rows;
    // Keyed by name, so the checks do not depend on the order of the rows.
    for (const auto& row : s["models"]) rows[row["model"].get<std::string>()] = row;
    ASSERT_EQ(rows.size(), 2u);
    // Nearest rank rounds the share of the count up: 0.5 × 20 gives rank 10 and 0.95 × 20 gives
    // rank 19, and rank n is n × 100 ms here.
    EXPECT_EQ(rows["fast"]["ttft_p50_ms"], 1000);  // the 10th of 20
    EXPECT_EQ(rows["fast"]["ttft_p95_ms"], 1900);  // the 19th of 20
    // 20 successes, one 500 and one hang-up make 22 calls. The hang-up counts as a call but not as
    // an error, leaving one failure.
    EXPECT_DOUBLE_EQ(rows["fast"]["error_rate"].get<double>(), 1.0 / 22);
    EXPECT_TRUE(rows["broken"]["ttft_p50_ms"].is_null());
    EXPECT_TRUE(rows["broken"]["ttft_p95_ms"].is_null());
    EXPECT_DOUBLE_EQ(rows["broken"]["error_rate"].get<double>(), 1.0);
}

TEST_F(Gateway, ClientStoppingMidStreamIsRecordedAsClosed) {
    std::size_t received = 0;
    httplib::Request req;
    req.method = "POST";
    req.path = "/v1/chat/completions";
    req.headers = {{"Authorization", "Bearer " + key}};
    // Long and slow enough that the reply is still being written when the client leaves.
    req.body = chat_request("long: 5000\nslow: 2", true).dump();
    req.set_header("Content-Type", "application/json");
    req.content_receiver = [&](const char*, std::size_t n, std::uint64_t, std::uint64_t) {
        received += n;
        // Returning false makes the client library abort the transfer.
        return received < 2000;  // hang up after a few chunks
    };
    // The result is ignored because an aborted transfer is reported as an error, which is intended
    // here.
    c.send(req);
    // The service notices on its next write; give it a moment.
    json s;
    // Polls up to 100 times with 50 ms between, about five seconds, and stops as soon as the call
    // is recorded.
    for (int i = 0; i < 100; ++i) {
        s = summary();
        if (s["requests"] == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(s["requests"], 1);
    EXPECT_EQ(s["error_rate"], 0.0);
    // Only what was produced before the hang-up is metered, not the full length asked for.
    EXPECT_LT(s["output_tokens"].get<std::int64_t>(), 5000);
}

TEST_F(Gateway, ModelsListsCatalogue) {
    auto models = body_of(c.Get("/v1/models", bearer(key)));
    EXPECT_EQ(models["object"], "list");
    EXPECT_EQ(models["data"].size(), 12u);
    // Fetched without any credential, unlike the model list above.
    auto pricing = body_of(c.Get("/pricing.json", {{"Accept", "application/json"}}));
    ASSERT_EQ(pricing["models"].size(), 12u);
    bool has_pro = false;
    for (const auto& m : pricing["models"]) {
        has_pro = has_pro || m["match"] == "deepseek-v4-pro";
        // Prices must be numbers, while the context size is text.
        EXPECT_TRUE(m["input"].is_number() && m["output"].is_number() && m["context"].is_string() &&
                    m["vendor"].is_string());
    }
    EXPECT_TRUE(has_pro);
}

TEST_F(Gateway, PassesImagesOnlyToModelsThatTakeThem) {
    // A 1×1 GIF as a data URL.
    const std::string gif = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
    const json content =
        json::array({{{"type", "text"}, {"text", "看图"}}, {{"type", "image_url"}, {"image_url", {{"url", gif}}}}});
    // The same content goes to both models, so only the model can explain the different outcomes.
    auto request = [&](const char* model) {
        return json{{"model", model}, {"messages", json::array({{{"role", "user"}, {"content", content}}})}};
    };
    auto refused = post(request("deepseek-v4-pro"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(body_of(refused)["error"]["message"], "模型 deepseek-v4-pro 不接受图片输入");
    auto answered = body_of(post(request("gpt-5.2")));
    // The reply names the image's type, size and dimensions, which shows that the picture reached
    // the model and not just the text beside it.
    EXPECT_EQ(answered["choices"][0]["message"]["content"], "收到 1 张图片：image/gif，42 字节，1×1");

    std::map<std::string, json> by_id, priced;
    // Each body is held by name: a range over a temporary's member would read freed memory.
    const json listed = body_of(c.Get("/api/app/models", bearer(session)));
    const json pricing = body_of(c.Get("/pricing.json"));
    for (const auto& m : listed["models"]) by_id[m["id"]] = m["modalities"];
    for (const auto& m : pricing["models"]) priced[m["match"]] = m["modalities"];
    EXPECT_EQ(by_id["gpt-5.2"], json({"text", "image"}));
    EXPECT_EQ(by_id["deepseek-v4-pro"], json({"text"}));
    // Comparing whole maps also catches a model that appears in only one of the two lists.
    EXPECT_EQ(priced, by_id);
}

}  // namespace
}  // namespace vx::test
