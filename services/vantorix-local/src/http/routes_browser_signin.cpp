// Sign-in that finishes on another screen: Google or Alipay in the browser, and the Alipay scan.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "http/pages.hpp"
#include "http/replies.hpp"
#include "http/routes.hpp"

namespace vx {

using nlohmann::json;

namespace {

// Any name but "google" gets the Alipay label; the route patterns let only those two through.
const char* provider_label(const std::string& provider) { return provider == "google" ? "Google" : "支付宝"; }

// Keeps letters, digits and the four marks `-_.~` and writes each other byte as % and two hex
// digits. UTF-8 text is encoded byte by byte, so 中 (E4 B8 AD) becomes %E4%B8%AD.
std::string percent_encode(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // `isalnum` depends on the locale and may accept bytes above 0x7F; the second test makes
        // sure those are escaped.
        if (std::isalnum(c) && c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            // The high four bits pick the first digit and the low four the second: 0xE4 gives 14
            // and 4, so "E4". The byte must be unsigned here, or the shift could give a negative
            // index.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

/// A loopback callback port; 0 when the text is not one.
int parse_port(const std::string& text) {
    int port = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text has to be a number: "80a" stops at the "a" and is refused, as are an empty
    // text, a leading space or plus sign, a value too large for int, and 70000, which is past the
    // port range.
    if (ec != std::errc() || ptr != text.data() + text.size() || port < 1 || port > 65535) return 0;
    return port;
}

/// The app's `state`: at least 128 bits as hex (and a sane upper bound).
bool valid_state(const std::string& state) {
    // Each hex digit holds 4 bits, so 32 digits are the 128 bits asked for.
    if (state.size() < 32 || state.size() > 256) return false;
    return std::all_of(state.begin(), state.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

/// Where the browser goes back to: one fixed path on the desktop app's loopback listener, with
/// the app's state so it can tell its own sign-in from a forged one.
std::string callback_url(int port, const std::string& state, const char* name, const std::string& value) {
    // The host is fixed, so the redirect can only lead to the user's own machine. `value` and
    // `state` are encoded but `name` is not: callers must pass a plain word, as they do with
    // "error" and "ticket".
    return "http://127.0.0.1:" + std::to_string(port) + "/callback?" + name + "=" + percent_encode(value) +
           "&state=" + percent_encode(state);
}

/// A browser sign-in that started from the desktop app.
struct SignInStart {
    int port = 0;
    std::string state;
};

/// The start named by the request's `port` and `state`; none once a refusal page has been sent
/// (the provider's sign-in is switched off, or the port or state is missing or malformed).
std::optional<SignInStart> browser_signin_start(const ServiceContext& ctx, const std::string& provider,
                                                const httplib::Request& req, httplib::Response& res) {
    // The start page and the consent post both come through here, so the port and state that
    // return in hidden fields are checked again, as is the provider's switch.
    if (!(provider == "google" ? ctx.config.google_login : ctx.config.alipay_login)) {
        send_signin_html(res, 403, message_page("无法登录", std::string(provider_label(provider)) + " 登录未开启。"));
        return std::nullopt;
    }
    const int port = parse_port(req.get_param_value("port"));
    // A missing parameter reads as empty text, which `parse_port` turns into 0 as well.
    if (port == 0) {
        send_signin_html(res, 400, message_page("无法登录", "缺少有效的回调端口。"));
        return std::nullopt;
    }
    std::string state = req.get_param_value("state");
    if (!valid_state(state)) {
        send_signin_html(res, 400, message_page("无法登录", "登录请求缺少有效的校验参数，请回到 Corvane 重新登录。"));
        return std::nullopt;
    }
    return SignInStart{port, std::move(state)};
}

ApprovalPage consent_page(const std::string& provider, const SignInStart& start, const std::string& token,
                          const std::string& email, const std::string& error) {
    ApprovalPage page;
    page.title = std::string(provider_label(provider)) + " 授权登录";
    page.lead =
        "Corvane 请求使用你的 " + std::string(provider_label(provider)) + " 账号登录 Vantorix。选择要登录的账号：";
    page.action = "/api/auth/" + provider + "/consent";
    // `browser_signin_start` and the consent handler read these names from the posted form, so
    // they have to match there.
    page.hidden = {{"port", std::to_string(start.port)}, {"state", start.state}, {"consent_token", token}};
    page.email = email;
    page.error = error;
    return page;
}

ApprovalPage scan_page(const std::string& state, const std::string& email, const std::string& error) {
    ApprovalPage page;
    page.title = "支付宝扫码确认";
    page.lead = "此页代替手机上的支付宝：确认后，Corvane 窗口里的二维码登录即完成。";
    page.action = "/api/auth/alipay/qr/scan";
    // The key of the waiting approval; the scan handler needs it back to know which QR sign-in is
    // being decided.
    page.hidden = {{"state", state}};
    page.email = email;
    page.error = error;
    page.approve_label = "确认登录";
    return page;
}

}  // namespace

// Two paths end at the same ticket route. In the browser, start shows the form and consent
// redirects to the app with a ticket. With the QR code, qr/start creates an approval, scan decides
// it and poll hands out the ticket. The app then posts the ticket to get its session.
void register_browser_signin_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get(R"(/api/auth/(google|alipay)/start)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string provider = req.matches[1];
        const auto start = browser_signin_start(ctx, provider, req, res);
        if (!start) return;
        // Ties the token to this provider, port and state; the consent post must present the same
        // three, so a form can't be answered for another start.
        const std::string token = ctx.consent_tokens.issue(provider, start->port, start->state);
        send_signin_html(res, 200, approval_page(consent_page(provider, *start, token, "", "")));
    });

    server.Post(R"(/api/auth/(google|alipay)/consent)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string provider = req.matches[1];
        const auto start = browser_signin_start(ctx, provider, req, res);
        if (!start) return;
        // Only the form this service showed for this very start may answer it, approving or not.
        const std::string token = req.get_param_value("consent_token");
        const auto refuse_forged = [&] {
            send_signin_html(
                res, 403, message_page("授权请求无效", "此授权页已失效或不是由本服务打开，请回到 Corvane 重新登录。"));
        };
        // Only looks at the token. It is consumed once the outcome is certain, which lets the form
        // come back with the same token after a bad address.
        if (!ctx.consent_tokens.valid(token, provider, start->port, start->state)) return refuse_forged();
        if (req.get_param_value("decision") != "approve") {
            if (!ctx.consent_tokens.consume(token, provider, start->port, start->state)) return refuse_forged();
            // A refusal goes back to the app too, as `error` with the app's state, so the app
            // learns of it.
            res.set_redirect(callback_url(start->port, start->state, "error",
                                          "用户取消了 " + std::string(provider_label(provider)) + " 授权"));
            return;
        }
        const std::string email = normalize_email(req.get_param_value("email"));
        if (email.empty())
            return send_signin_html(res, 400,
                                    approval_page(consent_page(provider, *start, token, req.get_param_value("email"),
                                                               "请输入有效的邮箱地址。")));
        if (!ctx.consent_tokens.consume(token, provider, start->port, start->state)) return refuse_forged();
        // The address bar and the callback see only a ticket; the session itself is given in the
        // answer to the ticket post.
        res.set_redirect(callback_url(start->port, start->state, "ticket", ctx.accounts.issue_ticket(provider, email)));
    });

    server.Post(R"(/api/auth/(google|alipay)/ticket)", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string provider = req.matches[1];
        auto body = read_json_object(req, res);
        if (!body) return;
        // The provider from the path goes in with the ticket, as it did when the ticket was
        // issued, so a ticket has to be redeemed under its own provider's path.
        auto email = ctx.accounts.redeem_ticket(provider, text_field(*body, "ticket"));
        if (!email) return send_error(res, 400, "invalid_ticket", "登录凭据无效或已过期，请重新登录");
        reply_with_new_session(ctx, res, *email);
    });

    server.Get("/api/auth/alipay/qr/start", [&ctx](const httplib::Request&, httplib::Response& res) {
        if (!ctx.config.alipay_login) return send_error(res, 403, "alipay_disabled", "支付宝登录未开启");
        // Unlike the browser flow, where the app brings its own `state`, here the service makes
        // it: it is the approval's key for both the scan page and the poll.
        const std::string state = ctx.approvals.create("alipay_qr", kQrLifetimeMs);
        send_json(res, 200,
                  {{"url", ctx.origin + "/api/auth/alipay/qr/scan?state=" + state},
                   {"state", state},
                   {"expires_in", kQrLifetimeMs / 1000}});
    });

    server.Get("/api/auth/alipay/qr/scan", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string state = req.get_param_value("state");
        auto approval = ctx.approvals.get(state, "alipay_qr");
        if (!approval) return send_signin_html(res, 404, message_page("二维码无效", "请在 Corvane 中重新生成二维码。"));
        // An unknown state was answered with 404 above; a known one that was decided, used or has
        // expired gets 410.
        if (approval->status != "waiting")
            return send_signin_html(res, 410, message_page("二维码已失效", "请在 Corvane 中重新生成二维码。"));
        send_signin_html(res, 200, approval_page(scan_page(state, "", "")));
    });

    server.Post("/api/auth/alipay/qr/scan", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string state = req.get_param_value("state");
        if (req.get_param_value("decision") != "approve") {
            ctx.approvals.decide(state, "alipay_qr", "", "已在支付宝中取消授权");
            return send_signin_html(res, 200, message_page("已取消", "你已拒绝这次登录。"));
        }
        const std::string email = normalize_email(req.get_param_value("email"));
        // Checked before anything is decided, so a mistyped address leaves the approval waiting
        // and the form can be sent again.
        if (email.empty())
            return send_signin_html(
                res, 400, approval_page(scan_page(state, req.get_param_value("email"), "请输入有效的邮箱地址。")));
        // The approval may have expired or been decided while the page was open.
        if (!ctx.approvals.decide(state, "alipay_qr", email, ""))
            return send_signin_html(res, 410, message_page("二维码已失效", "请在 Corvane 中重新生成二维码。"));
        send_signin_html(res, 200, message_page("已授权", "请回到 Corvane，登录会自动完成。"));
    });

    // Answers 200 in each case, even for an unknown state, so the client must go by `status` and
    // not by the HTTP code.
    server.Get("/api/auth/alipay/qr/poll", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string state = req.get_param_value("state");
        auto approval = ctx.approvals.get(state, "alipay_qr");
        if (!approval) return send_json(res, 200, {{"status", "error"}, {"error", "二维码无效，请重新生成"}});
        const std::string& status = approval->status;
        if (status == "waiting") return send_json(res, 200, {{"status", "waiting"}});
        if (status == "expired")
            return send_json(res, 200, {{"status", "expired"}, {"error", "二维码已过期，请重新生成"}});
        if (status == "refused") return send_json(res, 200, {{"status", "error"}, {"error", approval->error}});
        // The ticket is handed out once; a second poll cannot mint another sign-in.
        if (status == "approved" && ctx.approvals.consume(state, "alipay_qr"))
            return send_json(res, 200,
                             {{"status", "ready"}, {"ticket", ctx.accounts.issue_ticket("alipay", approval->email)}});
        // Reached by later polls and by one that read "approved" but lost the consume to another.
        send_json(res, 200, {{"status", "error"}, {"error", "二维码已使用，请重新生成"}});
    });
}

}  // namespace vx
