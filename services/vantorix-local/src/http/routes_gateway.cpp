// The OpenAI-compatible model gateway under /v1.
#include <fstream>
#include <mutex>

#include "catalogue.hpp"
#include "http/gateway.hpp"
#include "http/replies.hpp"
#include "http/routes.hpp"

namespace vx {

using nlohmann::json;

// Nests the details under `error`, the shape OpenAI clients expect, where `send_error` puts a
// plain code there.
void send_gateway_error(httplib::Response& res, int status, const std::string& message, const std::string& type,
                        const std::string& code) {
    send_json(res, status, {{"error", {{"message", message}, {"type", type}, {"code", code}}}});
}

// Uses the steady clock, so a change of system time can't distort the figure. The cast cuts
// fractions off: 0.4 ms becomes 0 and is raised to 1.
std::int64_t elapsed_ms(const GatewayCall& call) {
    // Never 0: a figure of 0 means "not measured" in the summary.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - call.started).count();
    return std::max<std::int64_t>(ms, 1);
}

namespace {

std::optional<User> gateway_user(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const auto key = bearer_token(req);
    // A missing token is not looked up at all and gets the same 401 as an unknown key.
    auto user = key.empty() ? std::nullopt : ctx.accounts.user_by_gateway_key(key);
    if (!user) send_gateway_error(res, 401, "网关密钥无效", "invalid_request_error", "invalid_api_key");
    return user;
}

/// A connected key with its own address whose model list holds `model`.
std::optional<ProviderKeyRecord> forwarding_key(ServiceContext& ctx, std::int64_t user_id, const std::string& model) {
    // The first key that fits wins, in the order the store lists them.
    for (auto& key : ctx.keys.list(user_id)) {
        if (key.status != "active" || key.base_url.empty()) continue;
        bool serves = false;
        // The key's own model list decides when it has one, even if the catalogue knows more
        // models for that provider. Only an empty list falls back to the catalogue.
        if (!key.models.empty()) {
            serves = std::find(key.models.begin(), key.models.end(), model) != key.models.end();
        } else {
            for (const auto* m : models_of_provider(key.provider)) serves = serves || m->id == model;
        }
        if (serves) return key;
    }
    return std::nullopt;
}

// Only content given as an array of parts can hold images; plain text content, and messages that
// are not objects, are passed over.
bool carries_images(const json& messages) {
    for (const auto& message : messages)
        if (auto it = message.find("content"); it != message.end() && it->is_array())
            for (const auto& part : *it)
                if (part.is_object() && part.value("type", "") == "image_url") return true;
    return false;
}

void log_request(ServiceContext& ctx, const httplib::Request& req) {
    if (ctx.config.request_log.empty()) return;
    static std::mutex mutex;
    // Requests are handled on several threads, and the lock keeps their entries from mixing. The
    // stream is a temporary that closes at the end of the statement, so the entry is written out
    // before the lock is released. Headers, and the key in them, are not logged.
    std::lock_guard guard(mutex);
    std::ofstream(ctx.config.request_log, std::ios::app) << req.method << " " << req.path << "\n" << req.body << "\n\n";
}

}  // namespace

void register_gateway_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/v1/models", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = gateway_user(ctx, req, res);
        if (!user) return;
        json data = json::array();
        std::vector<std::string> seen;
        auto add = [&](const std::string& id, const std::string& owner) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;
            seen.push_back(id);
            data.push_back({{"id", id}, {"object", "model"}, {"created", 0}, {"owned_by", owner}});
        };
        // The catalogue goes first because `add` drops ids it has seen: a model that a connected
        // key lists too appears once, with the catalogue's vendor as owner.
        for (const auto& m : catalogue_models()) add(m.id, slug(m.vendor));
        for (const auto& key : ctx.keys.list(user->id))
            if (key.status == "active")
                for (const auto& id : key.models) add(id, key.provider);
        send_json(res, 200, {{"object", "list"}, {"data", data}});
    });

    server.Post("/v1/chat/completions", [&ctx](const httplib::Request& req, httplib::Response& res) {
        // Both clocks are read before any work, so the time spent on sign-in and parsing counts
        // towards the call's latency.
        GatewayCall call;
        call.started = std::chrono::steady_clock::now();
        call.started_at = ctx.clock.now_ms();
        // Comes before the key check, so refused calls are logged as well.
        log_request(ctx, req);
        auto user = gateway_user(ctx, req, res);
        if (!user) return;
        call.user = *user;
        bool too_deep = false;
        call.request = parse_json(req.body, &too_deep);
        // Has to come before the object check: a text nested too deeply is discarded by the
        // parser, is then no object, and would get the less exact message.
        if (too_deep) return send_gateway_error(res, 400, kJsonTooDeep, "invalid_request_error", "bad_request");
        if (!call.request.is_object() || !call.request.contains("messages") || !call.request["messages"].is_array())
            return send_gateway_error(res, 400, "请求体必须是带 messages 的 JSON 对象", "invalid_request_error",
                                      "bad_request");
        call.model = text_field(call.request, "model");
        if (call.model.empty())
            return send_gateway_error(res, 400, "缺少 model", "invalid_request_error", "missing_model");
        // Only a JSON true counts; a missing member, the text "true" or the number 1 are all
        // false.
        auto flag = [](const json& object, const char* name) {
            auto it = object.find(name);
            return it != object.end() && it->is_boolean() && it->get<bool>();
        };
        // Images go on only to a model that takes them; a catalogue model that takes none says so.
        if (const auto* known = find_catalogue_model(call.model);
            known && !known->images && carries_images(call.request["messages"]))
            return send_gateway_error(res, 400, "模型 " + call.model + " 不接受图片输入", "invalid_request_error",
                                      "unsupported_input");
        call.stream = flag(call.request, "stream");
        if (auto it = call.request.find("stream_options"); it != call.request.end() && it->is_object())
            call.include_usage = flag(*it, "include_usage");

        if (auto key = forwarding_key(ctx, user->id, call.model)) {
            // The secret is fetched only after a key has been chosen. If it can't be had, the call
            // goes on to the local model, and `call` is still whole because it is moved only
            // inside the forwarding return.
            auto secret = ctx.keys.reveal(user->id, key->id);
            if (secret) return serve_forward(ctx, std::move(call), *key, std::move(*secret), res);
        }
        serve_local(ctx, std::move(call), res);
    });
}

}  // namespace vx
