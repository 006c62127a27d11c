// The service's own app interface: device sign-in, bootstrap, models, conversations and usage.
#include "catalogue.hpp"
#include "http/pages.hpp"
#include "http/replies.hpp"
#include "http/routes.hpp"
#include "local_model.hpp"
#include "metering.hpp"

namespace vx {

using nlohmann::json;

namespace {

// Counted in bytes, not characters: with Chinese text at three UTF-8 bytes each, 66 characters
// (198 bytes) pass and 67 (201) are refused.
constexpr std::size_t kMaxTitle = 200;
// Used when a message names no model, and reported by both bootstrap and the model list, so what
// clients are told and what the service does stay the same.
constexpr const char* kDefaultModel = "deepseek-v4-pro";

json session_json(const AppSession& s) {
    return {{"id", s.id}, {"title", s.title}, {"created_at", s.created_at}, {"updated_at", s.updated_at}};
}

json message_json(const AppMessage& m) {
    return {{"id", m.id},       {"role", m.role},     {"text", m.text},
            {"model", m.model}, {"tokens", m.tokens}, {"created_at", m.created_at}};
}

json models_json() {
    // Starts as an array because a default-made `json` is null: an empty catalogue is sent as []
    // this way. The brace lists for `modalities` likewise build arrays, so a text-only model gives
    // ["text"], not a bare string.
    json list = json::array();
    for (const auto& m : catalogue_models())
        list.push_back({{"id", m.id},
                        {"name", m.name},
                        {"vendor", m.vendor},
                        {"context", m.context},
                        {"input_usd_per_mtok", m.input_usd},
                        {"output_usd_per_mtok", m.output_usd},
                        {"modalities", m.images ? json{"text", "image"} : json{"text"}}});
    return list;
}

// Consent tokens of the approval page are bound to the device code; the page has no provider or port.
constexpr const char* kDeviceTokenKind = "device";

// Builds the form for its first showing, with an empty `email` and `error`, and for showing it
// again after a bad address, with the typed text and the reason filled in.
ApprovalPage device_page(const std::string& code, const std::string& token, const std::string& email,
                         const std::string& error) {
    ApprovalPage page;
    page.title = "授权新设备";
    page.lead = "一台设备请求登录你的 Vantorix 账号。确认后它会自动完成登录。";
    page.action = "/api/app/device/approve";
    // The approve handler reads these two back by the same names; they are how the code and its
    // consent token survive from the page to the post.
    page.hidden = {{"code", code}, {"consent_token", token}};
    page.email = email;
    page.error = error;
    return page;
}

// Used when the page is opened for an approval that is missing or no longer waiting, and when the
// decision comes too late to be taken.
void send_device_gone(httplib::Response& res) {
    send_signin_html(res, 410, message_page("授权已失效", "请在设备上重新发起登录。"));
}

/// Answers one app message with the built-in model and meters it like a gateway call.
AppMessage answer(ServiceContext& ctx, const User& user, const AppSession& session, const std::string& model) {
    // The history is read back from the store, so the caller has to append the user's new message
    // first; otherwise the model would answer without it.
    json history = json::array();
    for (const auto& m : ctx.app_sessions.messages(session.id))
        history.push_back({{"role", m.role}, {"content", m.text}});
    // One request object serves both the model and the prompt count below, so the tokens metered
    // are those of what the model was given.
    const json request = {{"model", model}, {"messages", history}};
    const auto started = ctx.clock.now_ms();
    const LocalReply reply = local_model_reply(request);
    CallRecord record;
    record.user_id = user.id;
    record.model = model;
    record.provider = "local";
    record.started_at = started;
    record.status = reply.status;
    // A failed reply is not turned into an HTTP error: its error message becomes the text of the
    // assistant's message and is stored in the conversation.
    std::string text = reply.status == 200 ? reply.content_text() : reply.error_message;
    // Only a successful reply is counted and priced. A failed one is still recorded, with its
    // status and with the token and cost fields as `CallRecord` starts them.
    if (reply.status == 200) {
        record.input_tokens = prompt_tokens(request);
        record.output_tokens = completion_tokens(reply);
        record.reasoning_tokens = count_tokens(reply.reasoning_text());
        record.cost_micro_usd =
            cost_micro_usd(find_catalogue_model(model), record.input_tokens, 0, record.output_tokens);
    }
    // At least 1, as 0 stands for "not measured" in the summary: a reply that starts and ends at
    // 5000 would give 0 and is recorded as 1, while one ending at 5042 gives 42.
    record.latency_ms = std::max<std::int64_t>(ctx.clock.now_ms() - started, 1);
    // The built-in reply arrives whole, so its first token comes no earlier than its last.
    record.ttft_ms = record.latency_ms;
    ctx.calls.record(record);
    // The stored message carries the tokens of the whole turn: 120 in and 30 out are shown as 150.
    // Reasoning tokens go to the call record only and are not added here.
    return ctx.app_sessions.append(session.id, "assistant", text, model, record.input_tokens + record.output_tokens);
}

}  // namespace

// Device sign-in runs over three routes sharing one approval: start creates it as waiting, approve
// decides it, and poll turns an approved one into a session once. The remaining routes need a
// session token. The handlers keep a reference to `ctx`, so it must outlive the server.
void register_app_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Post("/api/app/device/start", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = read_json_object(req, res);
        if (!body) return;
        // The kind "device" is passed again to each later get, decide and consume of this
        // approval, so the string has to be the same throughout.
        const std::string code = ctx.approvals.create("device", kDeviceLifetimeMs);
        // The device must keep the full `code` for polling; `user_code` is just its first eight
        // characters. `expires_in` is in seconds, so a lifetime of 600000 ms would be sent as 600.
        send_json(res, 200,
                  {{"code", code},
                   {"user_code", code.substr(0, 8)},
                   {"verification_url", ctx.origin + "/api/app/device/approve?code=" + code},
                   {"interval", 2},
                   {"expires_in", kDeviceLifetimeMs / 1000}});
    });

    // The stand-in for the service's web approval page signs anyone in as any address, like the
    // consent pages: served only when those are asked for.
    if (ctx.config.browser_signin) {
        server.Get("/api/app/device/approve", [&ctx](const httplib::Request& req, httplib::Response& res) {
            const std::string code = req.get_param_value("code");
            auto approval = ctx.approvals.get(code, "device");
            // Only a waiting approval gets the form; one already decided, used or expired is
            // answered with 410, as is an unknown code.
            if (!approval || approval->status != "waiting") return send_device_gone(res);
            // The post checks the token against the same kind, port and code. The 0 fills the
            // port's place, since no callback port takes part here.
            const std::string token = ctx.consent_tokens.issue(kDeviceTokenKind, 0, code);
            send_signin_html(res, 200, approval_page(device_page(code, token, "", "")));
        });
    }

    // Registered even when the approval page is switched off, because signed-in users approve
    // through it too.
    server.Post("/api/app/device/approve", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string code = req.get_param_value("code");
        // Anything other than exactly "approve", a missing field included, counts as a refusal.
        const bool approve = req.get_param_value("decision") == "approve";
        // A signed-in user approves for their own account, whatever address the form names.
        if (!bearer_token(req).empty() || !ctx.config.browser_signin) {
            // A request that brings a bearer token stays in this branch: a bad token ends in 401
            // and does not fall back to the form's consent token.
            auto user = require_user(ctx, req, res);
            if (!user) return;
            // An approval passes the account's address and no reason, a refusal no address and a
            // reason. When the approval can't be decided any more, the answer is 410.
            if (!ctx.approvals.decide(code, "device", approve ? user->email : "", approve ? "" : "已拒绝设备登录"))
                return send_error(res, 410, "device_code_invalid", "授权已失效，请在设备上重新发起登录");
            return send_json(res, 200, {{"status", approve ? "approved" : "denied"}});
        }
        // Otherwise only the approval page's own form for this very code, once.
        const std::string token = req.get_param_value("consent_token");
        const auto refuse_forged = [&] {
            send_signin_html(
                res, 403, message_page("授权请求无效", "此授权页已失效或不是由本服务打开，请在设备上重新发起登录。"));
        };
        // Checks the token without using it up, so that after a mistyped address the form can be
        // shown again with the same token.
        if (!ctx.consent_tokens.valid(token, kDeviceTokenKind, 0, code)) return refuse_forged();
        if (!approve) {
            // Two posts of one form can both pass the check above; the one that then finds the
            // token gone stops here, before deciding anything.
            if (!ctx.consent_tokens.consume(token, kDeviceTokenKind, 0, code)) return refuse_forged();
            ctx.approvals.decide(code, "device", "", "已拒绝设备登录");
            return send_signin_html(res, 200, message_page("已拒绝", "这台设备不会登录你的账号。"));
        }
        const std::string email = normalize_email(req.get_param_value("email"));
        // An empty result means the address was not usable. The page gets back the text as typed,
        // not the normalized one, so the user can correct it.
        if (email.empty())
            return send_signin_html(
                res, 400,
                approval_page(device_page(code, token, req.get_param_value("email"), "请输入有效的邮箱地址。")));
        // The token is spent only now that the address is good. If the decision below then fails,
        // it stays spent and sign-in has to start again on the device.
        if (!ctx.consent_tokens.consume(token, kDeviceTokenKind, 0, code)) return refuse_forged();
        if (!ctx.approvals.decide(code, "device", email, "")) return send_device_gone(res);
        send_signin_html(res, 200, message_page("已授权", "设备将自动完成登录。"));
    });

    // Maps the approval's status to the device's words: waiting is "pending", refused is "denied",
    // approved is "ready" once and "consumed" after that. Only an unknown code is an HTTP error,
    // so the device has to read `status`.
    server.Post("/api/app/device/poll", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = read_json_object(req, res);
        if (!body) return;
        const std::string code = text_field(*body, "code");
        auto approval = ctx.approvals.get(code, "device");
        if (!approval) return send_error(res, 404, "invalid_code", "设备码无效");
        if (approval->status == "waiting") return send_json(res, 200, {{"status", "pending"}});
        if (approval->status == "expired") return send_json(res, 200, {{"status", "expired"}});
        if (approval->status == "refused")
            return send_json(res, 200, {{"status", "denied"}, {"error", approval->error}});
        // The approval is consumed before the session is opened: if two polls both read
        // "approved", the one whose consume fails falls through to "consumed" and gets no session.
        if (approval->status == "approved" && ctx.approvals.consume(code, "device")) {
            const User user = ctx.accounts.find_or_create(approval->email);
            return send_json(res, 200,
                             {{"status", "ready"},
                              {"session", ctx.accounts.open_session(user.id)},
                              {"expires_at", ctx.clock.now_ms() + kSessionLifetimeMs},
                              {"user", user_json(user)}});
        }
        send_json(res, 200, {{"status", "consumed"}});
    });

    server.Get("/api/app/bootstrap", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        // `gateway.token` is the user's gateway key, which the /v1 routes expect as bearer token
        // in place of the session token used here.
        send_json(res, 200,
                  {{"user", user_json(*user)},
                   {"subscription", {{"plan", user->plan}, {"active", true}, {"expires_at", nullptr}}},
                   {"gateway", {{"token", ctx.accounts.gateway_key(user->id)}, {"base_url", ctx.gateway_base()}}},
                   {"config", {{"alipay_login", ctx.config.alipay_login}, {"google_login", ctx.config.google_login}}},
                   {"default_model", kDefaultModel}});
    });

    server.Get("/api/app/models", [&ctx](const httplib::Request& req, httplib::Response& res) {
        if (!require_user(ctx, req, res)) return;
        send_json(res, 200, {{"models", models_json()}, {"default_model", kDefaultModel}});
    });

    server.Get("/api/app/sessions", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        json list = json::array();
        for (const auto& s : ctx.app_sessions.list(user->id)) list.push_back(session_json(s));
        send_json(res, 200, {{"sessions", list}});
    });

    server.Post("/api/app/sessions", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        auto body = read_json_object(req, res);
        if (!body) return;
        std::string title = text_field(*body, "title");
        // The length is checked before the default is filled in. A title that is absent, empty or
        // not a string becomes the default one.
        if (title.size() > kMaxTitle) return send_error(res, 400, "title_too_long", "标题过长");
        if (title.empty()) title = "新的对话";
        send_json(res, 200, {{"session", session_json(ctx.app_sessions.create(user->id, title))}});
    });

    // The `[^/]+` stops at a slash, so this pattern does not also match the longer path ending in
    // /messages.
    server.Get(R"(/api/app/sessions/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        // The caller's own id goes into the lookup with the id from the path, so knowing a
        // conversation's id is not enough to name it.
        auto session = ctx.app_sessions.get(user->id, req.matches[1].str());
        if (!session) return send_error(res, 404, "session_not_found", "会话不存在");
        json messages = json::array();
        for (const auto& m : ctx.app_sessions.messages(session->id)) messages.push_back(message_json(m));
        send_json(res, 200, {{"session", session_json(*session)}, {"messages", messages}});
    });

    server.Delete(R"(/api/app/sessions/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        if (!ctx.app_sessions.remove(user->id, req.matches[1].str()))
            return send_error(res, 404, "session_not_found", "会话不存在");
        res.status = 204;
    });

    server.Post(R"(/api/app/sessions/([^/]+)/messages)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        auto session = ctx.app_sessions.get(user->id, req.matches[1].str());
        if (!session) return send_error(res, 404, "session_not_found", "会话不存在");
        auto body = read_json_object(req, res);
        if (!body) return;
        const std::string text = text_field(*body, "text");
        if (text.empty()) return send_error(res, 400, "empty_message", "消息不能为空");
        std::string model = text_field(*body, "model");
        if (model.empty()) model = kDefaultModel;
        // Stored before the model runs so that `answer` finds it in the history. It has no model
        // and 0 tokens, as the reply's message carries the count for the turn.
        const auto user_message = ctx.app_sessions.append(session->id, "user", text, "", 0);
        const auto reply = answer(ctx, *user, *session, model);
        send_json(res, 200, {{"user_message", message_json(user_message)}, {"message", message_json(reply)}});
    });

    server.Get("/api/app/usage", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        // Only a missing parameter means a month; an empty `range=` is present, matches no name
        // and is refused below.
        std::string range = req.has_param("range") ? req.get_param_value("range") : "month";
        // A month is a fixed 30 days, and 0 marks an unknown name. The 64-bit type matters: 720
        // hours are 2,592,000,000 ms, more than a 32-bit int holds.
        std::int64_t hours = range == "day" ? 24 : range == "week" ? 24 * 7 : range == "month" ? 24 * 30 : 0;
        if (hours == 0) return send_error(res, 400, "invalid_range", "range 只支持 day、week 或 month");
        const auto now = ctx.clock.now_ms();
        send_json(res, 200,
                  {{"range", range}, {"summary", usage_summary(ctx.calls.since(now - hours * 3600 * 1000, user->id))}});
    });
}

}  // namespace vx
