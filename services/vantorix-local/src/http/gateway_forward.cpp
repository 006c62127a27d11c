// Calls passed on to the upstream of a connected provider key.
#include <memory>

#include "catalogue.hpp"
#include "http/gateway.hpp"
#include "http/replies.hpp"
#include "metering.hpp"
#include "upstream.hpp"

namespace vx {

using nlohmann::json;

namespace {

// Copies the token counts of an OpenAI-style body into the record. Without a usage object the
// record stays as it was, so a stream chunk carrying "usage": null cannot wipe counts read
// earlier, while a later usage object overwrites them.
void read_usage(const json& body, CallRecord& record) {
    if (!body.is_object() || !body.contains("usage") || !body["usage"].is_object()) return;
    const auto& u = body["usage"];
    // A missing or non-numeric count reads as 0 instead of throwing.
    auto number = [](const json& object, const char* name) -> std::int64_t {
        auto it = object.find(name);
        return it != object.end() && it->is_number() ? it->get<std::int64_t>() : 0;
    };
    record.input_tokens = number(u, "prompt_tokens");
    record.output_tokens = number(u, "completion_tokens");
    if (auto d = u.find("prompt_tokens_details"); d != u.end() && d->is_object())
        record.cached_tokens = number(*d, "cached_tokens");
    if (auto d = u.find("completion_tokens_details"); d != u.end() && d->is_object())
        record.reasoning_tokens = number(*d, "reasoning_tokens");
}

/// Finds usage objects in server-sent events as they pass by.
class UsageScanner {
public:
    explicit UsageScanner(CallRecord& record) : record_(record) {}
    // Chunks may break anywhere, so the unfinished tail of a line waits in buffer_ for the next
    // call: a usage object split over two chunks is parsed once, when its newline arrives. The
    // closing "data: [DONE]" is not valid JSON and is skipped.
    void feed(const std::string& chunk) {
        buffer_ += chunk;
        std::size_t end;
        while ((end = buffer_.find('\n')) != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            if (!line.starts_with("data:")) continue;
            auto payload = parse_json(line.substr(5));
            if (!payload.is_discarded()) read_usage(payload, record_);
        }
    }

private:
    CallRecord& record_;
    std::string buffer_;
};

// State shared by the two callbacks of a streamed reply, which run after the handler has returned.
// ctx is only a reference, so the context must outlive them.
struct ForwardStream {
    ServiceContext& ctx;
    GatewayCall call;
    CallRecord record;
    std::unique_ptr<UpstreamStream> upstream;
    bool metered = false;

    // Writes the metering record once: the first status wins and later calls do nothing, which
    // lets the release callback call it without checking how the stream ended. Cost comes from the
    // counts read so far, so usage must be read before this.
    void meter(int status) {
        if (metered) return;
        metered = true;
        record.status = status;
        record.latency_ms = elapsed_ms(call);
        record.cost_micro_usd = cost_micro_usd(find_catalogue_model(call.model), record.input_tokens,
                                               record.cached_tokens, record.output_tokens);
        ctx.calls.record(record);
    }
};

// Trailing slashes go first, so bases ending in "/v1", "/v1/" and "/v1//" all give
// "/v1/chat/completions".
std::string chat_url(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/chat/completions";
}

}  // namespace

void serve_forward(ServiceContext& ctx, GatewayCall call, const ProviderKeyRecord& key, std::string secret,
                   httplib::Response& res) {
    // The call is moved into the shared state, so below this line it must be read through
    // state->call.
    auto state = std::make_shared<ForwardStream>(ForwardStream{ctx, std::move(call), {}, nullptr});
    auto& record = state->record;
    record.user_id = state->call.user.id;
    record.model = state->call.model;
    record.provider = key.provider;
    record.started_at = state->call.started_at;
    state->upstream =
        std::make_unique<UpstreamStream>(chat_url(key.base_url), std::move(secret), dump_json(state->call.request));

    std::string content_type, error;
    const int status = state->upstream->wait_status(content_type, error);
    // Status 0 stands for no usable answer from the upstream. The caller gets a 502, and the
    // attempt is recorded with that same status.
    if (status == 0) {
        state->meter(502);
        return send_gateway_error(res, 502, "上游请求失败：" + error, "upstream_error", "upstream_unreachable");
    }
    if (content_type.empty()) content_type = "application/json";

    // Errors and replies that are not event streams are collected whole and passed on with the
    // upstream's status, even when the caller asked for a stream. The time to first token is then
    // taken after the last chunk.
    if (!state->call.stream || status >= 300 || content_type.find("event-stream") == std::string::npos) {
        std::string body, chunk;
        while (state->upstream->next_chunk(chunk)) body += chunk;
        record.ttft_ms = elapsed_ms(state->call);
        read_usage(parse_json(body), record);
        state->meter(status);
        res.status = status;
        res.set_content(body, content_type);
        return;
    }

    res.status = status;
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        content_type,
        [state](std::size_t, httplib::DataSink& sink) {
            UsageScanner scanner(state->record);
            std::string chunk;
            bool first = true;
            while (state->upstream->next_chunk(chunk)) {
                if (first) state->record.ttft_ms = elapsed_ms(state->call);
                first = false;
                scanner.feed(chunk);
                // A failed write means the client has gone, so the upstream is cancelled and the
                // record keeps the usage seen up to then.
                if (!sink.write(chunk.data(), chunk.size())) {
                    state->upstream->cancel();
                    state->meter(kClientClosedStatus);
                    return false;
                }
            }
            state->meter(200);
            sink.done();
            return true;
        },
        [state](bool) {
            // This also runs after a stream that ended normally, where meter has nothing left to
            // do. It writes the record when the provider above never got to run.
            state->upstream->cancel();
            state->meter(kClientClosedStatus);
        });
}

}  // namespace vx
