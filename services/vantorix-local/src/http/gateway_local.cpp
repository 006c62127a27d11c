// Calls answered by the built-in local model, streamed or whole.
#include <memory>
#include <thread>

#include "catalogue.hpp"
#include "crypto.hpp"
#include "http/gateway.hpp"
#include "http/replies.hpp"
#include "local_model.hpp"
#include "metering.hpp"

namespace vx {

using nlohmann::json;

namespace {

// Cached and reasoning tokens are parts of the input and output, not extra amounts, so the total
// leaves them out: 100 input with 40 cached and 20 output with 5 reasoning gives 120.
json usage_json(std::int64_t input, std::int64_t cached, std::int64_t output, std::int64_t reasoning) {
    return {{"prompt_tokens", input},
            {"completion_tokens", output},
            {"total_tokens", input + output},
            {"prompt_tokens_details", {{"cached_tokens", cached}}},
            {"completion_tokens_details", {{"reasoning_tokens", reasoning}}}};
}

// Streamed deltas need an index so that the client can match fragments to a call; a whole message
// lists its calls without one.
json tool_calls_json(const LocalReply& reply, bool with_index) {
    json calls = json::array();
    for (std::size_t i = 0; i < reply.tool_calls.size(); ++i) {
        const auto& c = reply.tool_calls[i];
        json entry = {{"id", c.id}, {"type", "function"}, {"function", {{"name", c.name}, {"arguments", c.arguments}}}};
        if (with_index) entry["index"] = i;
        calls.push_back(entry);
    }
    return calls;
}

// Carries one streamed reply from serve_local into the callbacks that run after it returns. The
// record arrives with the figures for the complete reply already filled in, and meter corrects
// them if the stream is cut short.
struct LocalStream {
    ServiceContext& ctx;
    GatewayCall call;
    LocalReply reply;
    CallRecord record;
    json usage;
    std::string id;
    bool metered = false;
    std::string written_output;  // for metering a stream cut short

    // Each chunk repeats the same id and creation time, which ties the pieces to one completion.
    // started_at is in milliseconds and "created" in seconds, hence the division.
    json chunk(json delta, json finish) const {
        return {{"id", id},
                {"object", "chat.completion.chunk"},
                {"created", call.started_at / 1000},
                {"model", call.model},
                {"choices",
                 json::array({{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", std::move(finish)}}})}};
    }

    // Records the call once, so the release callback cannot add a second record. On status 200 the
    // figures computed up front stand. Otherwise the output is recounted from the text that was
    // sent, and the cost follows from it; the input is still charged in full.
    void meter(int status) {
        if (metered) return;
        metered = true;
        record.status = status;
        record.latency_ms = elapsed_ms(call);
        if (status != 200) {
            record.output_tokens = count_tokens(written_output);
            // Reasoning is sent before content, so the cap is enough: with 50 reasoning tokens
            // planned and 12 sent, both counts become 12; with all 50 and 10 of content sent,
            // reasoning stays 50 out of 60.
            record.reasoning_tokens = std::min(record.reasoning_tokens, record.output_tokens);
            record.cost_micro_usd = cost_micro_usd(find_catalogue_model(call.model), record.input_tokens,
                                                   record.cached_tokens, record.output_tokens);
        }
        ctx.calls.record(record);
    }

    /// Writes the whole reply; false when the client went away.
    bool run(httplib::DataSink& sink) {
        auto send = [&](const json& payload) {
            const std::string frame = "data: " + dump_json(payload) + "\n\n";
            return sink.write(frame.data(), frame.size());
        };
        bool first_piece = true;
        // Waits between pieces but not before the first, so four pieces at 50 ms take 150 ms. The
        // first call also fixes the time to first token, just before that piece is sent.
        auto pace = [&] {
            if (!first_piece && reply.delay_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delay_ms));
            if (first_piece) record.ttft_ms = elapsed_ms(call);
            first_piece = false;
        };
        // The opening chunk only names the role. It bypasses pace, so it does not count as the
        // first token.
        if (!send(chunk({{"role", "assistant"}, {"content", ""}}, nullptr))) return false;
        for (const auto& piece : reply.reasoning) {
            pace();
            if (!send(chunk({{"reasoning_content", piece}}, nullptr))) return false;
            // Added only after the send succeeded, so a piece that failed to go out is not
            // metered.
            written_output += piece;
        }
        for (const auto& piece : reply.content) {
            pace();
            if (!send(chunk({{"content", piece}}, nullptr))) return false;
            written_output += piece;
        }
        if (!reply.tool_calls.empty()) {
            pace();
            if (!send(chunk({{"tool_calls", tool_calls_json(reply, true)}}, nullptr))) return false;
        }
        // A reply with no pieces and no tool calls never reached pace, so its time to first token
        // is set here.
        if (first_piece) record.ttft_ms = elapsed_ms(call);
        json last = chunk(json::object(), reply.finish_reason);
        // Usage goes out once: on the finishing chunk by default, or, when the caller asked for
        // it, in a further chunk whose choices array is empty.
        if (!call.include_usage) last["usage"] = usage;
        if (!send(last)) return false;
        if (call.include_usage) {
            json tail = chunk(json::object(), nullptr);
            tail["choices"] = json::array();
            tail["usage"] = usage;
            if (!send(tail)) return false;
        }
        const std::string done = "data: [DONE]\n\n";
        return sink.write(done.data(), done.size());
    }
};

}  // namespace

void serve_local(ServiceContext& ctx, GatewayCall call, httplib::Response& res) {
    LocalReply reply = local_model_reply(call.request);
    CallRecord record;
    record.user_id = call.user.id;
    record.model = call.model;
    record.provider = "local";
    record.started_at = call.started_at;

    // A simulated failure is recorded with its status and latency, and returns before any token
    // counting or prefix cache lookup.
    if (reply.status != 200) {
        record.status = reply.status;
        record.latency_ms = elapsed_ms(call);
        ctx.calls.record(record);
        return send_gateway_error(res, reply.status, reply.error_message, "server_error", "simulated_failure");
    }

    const std::int64_t input = prompt_tokens(call.request);
    record.input_tokens = input;
    // The cap keeps the cached part from exceeding the prompt it belongs to. This must run while
    // call still holds the request, which is moved away further down.
    record.cached_tokens = std::min(input, ctx.prefix_cache.cached_tokens(call.model, call.request["messages"]));
    record.output_tokens = completion_tokens(reply);
    record.reasoning_tokens = count_tokens(reply.reasoning_text());
    record.cost_micro_usd =
        cost_micro_usd(find_catalogue_model(call.model), input, record.cached_tokens, record.output_tokens);
    const json usage = usage_json(input, record.cached_tokens, record.output_tokens, record.reasoning_tokens);
    const std::string id = random_token("chatcmpl-", 12);

    if (!call.stream) {
        const auto pieces = reply.reasoning.size() + reply.content.size();
        // Takes as long as streaming the same reasoning and content would: five pieces at 20 ms
        // wait 80 ms. The check for more than one piece also keeps the unsigned subtraction from
        // wrapping when there are none.
        if (reply.delay_ms > 0 && pieces > 1)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(reply.delay_ms * static_cast<std::int64_t>(pieces - 1)));
        json message = {{"role", "assistant"}, {"content", reply.content_text()}};
        if (!reply.reasoning.empty()) message["reasoning_content"] = reply.reasoning_text();
        if (!reply.tool_calls.empty()) message["tool_calls"] = tool_calls_json(reply, false);
        record.latency_ms = elapsed_ms(call);
        // Nothing reaches the client before the whole reply, so the first token is as late as the
        // last.
        record.ttft_ms = record.latency_ms;
        ctx.calls.record(record);
        return send_json(
            res, 200,
            {{"id", id},
             {"object", "chat.completion"},
             {"created", call.started_at / 1000},
             {"model", call.model},
             {"choices", json::array({{{"index", 0}, {"message", message}, {"finish_reason", reply.finish_reason}}})},
             {"usage", usage}});
    }

    // call and reply are moved from here and must not be used afterwards. Both callbacks hold the
    // shared pointer, which keeps the state alive until the server releases the response.
    auto stream = std::make_shared<LocalStream>(LocalStream{ctx, std::move(call), std::move(reply), record, usage, id});
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [stream](std::size_t, httplib::DataSink& sink) {
            const bool complete = stream->run(sink);
            // Metering comes before the release callback, whose own call then finds the record
            // written. Only a complete reply ends the chunked body properly; returning false makes
            // the server drop the connection.
            stream->meter(complete ? 200 : kClientClosedStatus);
            if (complete) sink.done();
            return complete;
        },
        [stream](bool) { stream->meter(kClientClosedStatus); });
}

}  // namespace vx
