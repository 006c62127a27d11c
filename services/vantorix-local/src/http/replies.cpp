/*
 * Shared helpers for reading requests and writing replies. Input goes through a depth-limited JSON
 * parse, and output through one serializer that tolerates bad text. The helpers returning optional
 * have already written the error reply when they return nullopt, so a handler only needs to
 * return.
 */
#include "http/replies.hpp"

namespace vx {

using nlohmann::json;

json parse_json(std::string_view text, bool* too_deep) {
    bool deep = false;
    // The parser keeps its own stack; a value refused here is skipped, not built.
    auto within_depth = [&deep](int depth, json::parse_event_t event, json&) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        // The outermost container has depth 0, so exactly kMaxJsonDepth nested levels pass and the
        // next one is refused.
        if (!opens || static_cast<std::size_t>(depth) < kMaxJsonDepth) return true;
        deep = true;
        return false;
    };
    json value = json::parse(text, within_depth, false);
    if (too_deep) *too_deep = deep;
    // Skipping a deep value would leave a document with a silent hole, so the whole result is
    // discarded. Syntax errors also come back as discarded, because exceptions are off; too_deep
    // tells the two apart.
    return deep ? json(json::value_t::discarded) : value;
}

// Invalid UTF-8 is replaced with U+FFFD; the default handler would throw while a reply is being
// built.
std::string dump_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void send_json(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(dump_json(body), "application/json; charset=utf-8");
}

void send_signin_html(httplib::Response& res, int status, const std::string& html) {
    // Both headers forbid framing, the second for browsers that ignore frame-ancestors.
    res.set_header("Content-Security-Policy", "frame-ancestors 'none'");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.status = status;
    res.set_content(html, "text/html; charset=utf-8");
}

void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    send_json(res, status, {{"error", code}, {"message", message}});
}

std::optional<json> read_json_object(const httplib::Request& req, httplib::Response& res) {
    // An empty body counts as an empty object, so calls without parameters need not send one.
    // Arrays and bare values are refused below.
    if (req.body.empty()) return json::object();
    bool too_deep = false;
    auto body = parse_json(req.body, &too_deep);
    if (body.is_discarded() || !body.is_object()) {
        send_error(res, 400, "bad_request", too_deep ? kJsonTooDeep : "请求格式无效");
        return std::nullopt;
    }
    return body;
}

std::string bearer_token(const httplib::Request& req) {
    const auto header = req.get_header_value("Authorization");
    constexpr std::string_view kPrefix = "Bearer ";
    // The scheme match is case-sensitive, and "Bearer " with nothing after it counts as no token.
    if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
    return header.substr(kPrefix.size());
}

std::optional<User> require_user(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const auto token = bearer_token(req);
    if (token.empty()) {
        send_error(res, 401, "unauthorized", "请先登录");
        return std::nullopt;
    }
    auto check = ctx.accounts.check_session(token);
    // Each failed state has its own error code, so a client can tell expiry from sign-out.
    switch (check.state) {
        case SessionState::ok:
            return check.user;
        case SessionState::expired:
            send_error(res, 401, "session_expired", "登录已过期，请重新登录");
            break;
        case SessionState::revoked:
            send_error(res, 401, "session_revoked", "登录已退出，请重新登录");
            break;
        case SessionState::unknown:
            send_error(res, 401, "invalid_session", "登录已失效，请重新登录");
            break;
    }
    return std::nullopt;
}

std::string text_field(const json& body, const char* name) {
    auto it = body.find(name);
    // A missing field, a non-string and an empty string all look the same to the caller.
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace vx
