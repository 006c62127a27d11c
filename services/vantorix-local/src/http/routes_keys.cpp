// Model providers and the user's provider keys.
#include "catalogue.hpp"
#include "http/replies.hpp"
#include "http/routes.hpp"
#include "upstream.hpp"

namespace vx {

using nlohmann::json;

namespace {

// All three limits count bytes, not characters: a label of 100 bytes holds 33 Chinese characters
// of three bytes each.
constexpr std::size_t kMaxKeyLength = 512;
constexpr std::size_t kMaxLabelLength = 100;
constexpr std::size_t kMaxUrlLength = 2048;

// Accepts 1 to 40 lower-case letters, digits and hyphens, so "opencode" passes and "OpenCode" does
// not. The catalogue is not consulted, so an id it does not list is still accepted; provider_name
// and base_url_of below allow for that.
bool valid_provider_id(const std::string& id) {
    if (id.empty() || id.size() > 40) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// The unsigned char matters: bytes of 0x80 and above, as in UTF-8 Chinese text, would be negative
// as signed char and fail the 0x20 test. Tabs and line breaks are refused; empty text passes.
bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Cuts the end first, so a string of blanks is already empty when the front is scanned. A pasted "
// abc\n" becomes "abc".
std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string provider_name(const std::string& id) {
    const auto* p = find_provider(id);
    return p ? p->name : id;
}

// Shared by the list, create and verify replies. It carries the masked form; the key itself has to
// be asked for through ctx.keys.reveal.
json key_json(const ProviderKeyRecord& k) {
    return {{"id", k.id},
            {"provider", k.provider},
            {"provider_name", provider_name(k.provider)},
            {"label", k.label},
            {"base_url", k.base_url},
            {"masked", k.masked},
            {"status", k.status},
            {"verify_state", k.verify_state},
            {"verify_detail", k.verify_detail},
            {"created_at", k.created_at}};
}

// The user's own URL wins over the provider's default. The result is empty when neither exists, so
// the verify route tests for that before it connects.
std::string base_url_of(const ProviderKeyRecord& k) {
    if (!k.base_url.empty()) return k.base_url;
    const auto* p = find_provider(k.provider);
    return p ? p->default_base_url : std::string();
}

/// OpenCode keys come in two plans, told apart by their prefix.
std::string plan_of(const ProviderKeyRecord& k, const std::string& secret) {
    // Other providers have an empty plan. An opencode key without the go prefix counts as zen, and
    // so does an empty secret.
    if (k.provider != "opencode") return "";
    return secret.starts_with("sk-oc-go-") ? "go" : "zen";
}

}  // namespace

// Apart from the provider list, each route calls require_user first and returns at once, writing
// nothing itself, when no user comes back. The handlers keep ctx by reference, so it must outlive
// the server.
void register_key_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/api/tm/providers", [](const httplib::Request&, httplib::Response& res) {
        json list = json::array();
        for (const auto& p : providers())
            list.push_back({{"id", p.id}, {"name", p.name}, {"region", p.region}, {"prefixes", p.prefixes}});
        send_json(res, 200, {{"providers", list}});
    });

    server.Get("/api/tm/keys", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        json list = json::array();
        for (const auto& k : ctx.keys.list(user->id)) list.push_back(key_json(k));
        send_json(res, 200, {{"keys", list}});
    });

    server.Post("/api/tm/keys", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        auto body = read_json_object(req, res);
        if (!body) return;
        // Trimmed before the checks, so line breaks around a pasted key do not fail printable, and
        // a key of blanks only is reported as missing.
        const std::string key = trimmed(text_field(*body, "key"));
        std::string provider = trimmed(text_field(*body, "provider"));
        const std::string label = trimmed(text_field(*body, "label"));
        const std::string base_url = trimmed(text_field(*body, "base_url"));
        if (key.empty()) return send_error(res, 400, "missing_key", "请填写 API 密钥");
        if (key.size() > kMaxKeyLength || !printable(key))
            return send_error(res, 400, "invalid_key", "API 密钥格式无效");
        if (label.size() > kMaxLabelLength || !printable(label))
            return send_error(res, 400, "invalid_label", "备注过长或含有无效字符");
        if (!base_url.empty() && (base_url.size() > kMaxUrlLength || !printable(base_url) ||
                                  !(base_url.starts_with("http://") || base_url.starts_with("https://"))))
            return send_error(res, 400, "invalid_base_url", "Base URL 必须以 http:// 或 https:// 开头");
        // With no provider chosen, the key decides; if detect_provider finds no match, the user is
        // asked to pick one. A chosen provider is not compared with the key.
        if (provider.empty() || provider == "auto") {
            const auto* detected = detect_provider(key);
            if (!detected) return send_error(res, 400, "unknown_provider", "无法识别密钥所属的提供商，请先选择提供商");
            provider = detected->id;
        }
        if (!valid_provider_id(provider)) return send_error(res, 400, "invalid_provider", "提供商无效");
        const auto record = ctx.keys.create(user->id, provider, label, base_url, key);
        send_json(res, 200, {{"key", key_json(record)}, {"message", "已连接"}});
    });

    server.Get(R"(/api/tm/keys/([^/]+)/models)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        auto key = ctx.keys.get(user->id, req.matches[1].str());
        if (!key) return send_error(res, 404, "key_not_found", "密钥不存在");
        json models = json::array();
        // Model ids held on the key take precedence, and one that the catalogue lacks is shown
        // under its own id. With none held, the catalogue's models for the provider fill in.
        if (!key->models.empty()) {
            for (const auto& id : key->models) {
                const auto* m = find_catalogue_model(id);
                models.push_back({{"id", id}, {"name", m ? m->name : id}});
            }
        } else {
            for (const auto* m : models_of_provider(key->provider))
                models.push_back({{"id", m->id}, {"name", m->name}});
        }
        send_json(res, 200,
                  {{"plan", plan_of(*key, ctx.keys.reveal(user->id, key->id).value_or(""))}, {"models", models}});
    });

    server.Post(R"(/api/tm/keys/([^/]+)/verify)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        auto key = ctx.keys.get(user->id, req.matches[1].str());
        if (!key) return send_error(res, 404, "key_not_found", "密钥不存在");
        // Stops a disconnected key before its secret is revealed or sent upstream.
        if (key->status != "active") return send_error(res, 409, "key_revoked", "该密钥已断开");
        const std::string base = base_url_of(*key);
        auto secret = ctx.keys.reveal(user->id, key->id);
        if (base.empty() || !secret) return send_error(res, 400, "no_base_url", "该提供商需要填写 Base URL");

        const auto reply = fetch_upstream_models(base, *secret);
        std::vector<std::string> listed;
        // Doubles as the outcome: each failure branch below writes a reason here, and an empty
        // string after them means the key was accepted.
        std::string detail;
        // Status 0 means that no HTTP reply arrived, so the transport error is reported in place
        // of a status code.
        if (reply.status == 0) {
            detail = "无法连接 " + base + "：" + reply.error;
        } else if (reply.status < 200 || reply.status >= 300) {
            auto body = parse_json(reply.body);
            std::string message;
            // The error may be a plain string or an object with a message. A 401 with
            // {"error":{"message":"bad key"}} gives "HTTP 401：bad key"; a body in another form
            // leaves just "HTTP 401".
            if (body.is_object() && body.contains("error")) {
                const auto& e = body["error"];
                message = e.is_string() ? e.get<std::string>() : e.is_object() ? text_field(e, "message") : "";
            }
            detail = "HTTP " + std::to_string(reply.status) + (message.empty() ? "" : "：" + message);
        } else {
            auto body = parse_json(reply.body);
            if (!body.is_object() || !body.contains("data") || !body["data"].is_array()) {
                detail = "模型列表格式无效";
            } else {
                // Entries without a string id are skipped. An empty data array is still a success,
                // and the key is then marked valid with no listed models.
                for (const auto& m : body["data"])
                    if (m.is_object() && m.contains("id") && m["id"].is_string())
                        listed.push_back(m["id"].get<std::string>());
            }
        }
        if (!detail.empty()) {
            // The failure is recorded before the reply, and the key is read again because the copy
            // in `key` predates the change.
            ctx.keys.set_verification(key->id, "invalid", detail, {});
            auto updated = ctx.keys.get(user->id, key->id);
            return send_json(
                res, 422,
                {{"error", "verify_failed"}, {"message", "验证失败：" + detail}, {"key", key_json(*updated)}});
        }
        ctx.keys.set_verification(key->id, "valid", "", listed);
        send_json(res, 200, {{"verify_state", "valid"}, {"key", key_json(*ctx.keys.get(user->id, key->id))}});
    });

    server.Post(R"(/api/tm/keys/([^/]+)/revoke)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        if (!ctx.keys.revoke(user->id, req.matches[1].str()))
            return send_error(res, 404, "key_not_found", "密钥不存在");
        res.status = 204;
    });
}

}  // namespace vx
