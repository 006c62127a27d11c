// E-mail code and password sign-in, and sign-out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "http/replies.hpp"
#include "http/routes.hpp"

namespace vx {

using nlohmann::json;

namespace {

/// The file a code is written to; the address is already normalised, this only keeps path-safe characters.
std::filesystem::path code_file(const ServiceContext& ctx, const std::string& email) {
    std::string name;
    for (char c : email) {
        // Capitals are not in the set and would turn into '-', which is why the address has to be
        // normalised first. A '/' becomes '-' too, so the name stays a single path component, and
        // a character of two UTF-8 bytes becomes two dashes.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' ||
                          c == '+' || c == '-';
        name.push_back(keep ? c : '-');
    }
    return ctx.config.data_dir / "codes" / name;
}

void deliver_code(ServiceContext& ctx, const std::string& email, const std::string& code) {
    // No mail server here: the operator reads the code from the output or the codes folder.
    ctx.announce("code for " + email + ": " + code);
    // The code is a password for the next ten minutes: only the owner may read it.
    const auto folder = ctx.config.data_dir / "codes";
    // The error_code overload keeps a failure from throwing out of the request; a folder that
    // could not be made shows up as a failed open below.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    // O_TRUNC leaves only the newest code in the file, and O_NOFOLLOW makes the open fail if the
    // last path component is a symbolic link. The mode given here applies only when the file is
    // created, hence the fchmod that follows.
    const int fd = ::open(code_file(ctx, email).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Not reported to the caller: the code has already been announced, so the operator can still
    // pass it on.
    if (fd < 0) return;
    ::fchmod(fd, 0600);  // a file left by an older version may be wider
    const std::string text = code + "\n";
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

void send_throttled(httplib::Response& res, std::int64_t wait_ms, const std::string& code, const std::string& message) {
    // Rounded up to whole seconds: 1 ms and 1000 ms both give 1, 1001 ms gives 2. Rounding down
    // would invite the client back too early, or at once for waits under a second.
    res.set_header("Retry-After", std::to_string((wait_ms + 999) / 1000));
    send_error(res, 429, code, message);
}

}  // namespace

// Lists the fields that may leave the service one by one, so a new member of User is not exposed
// until it is added here.
json user_json(const User& user) { return {{"id", user.id}, {"email", user.email}, {"name", user.name}}; }

// The common last step of code, password and ticket sign-in. Callers must have proved the address
// first, because find_or_create also makes an account for one it has not seen.
void reply_with_new_session(ServiceContext& ctx, httplib::Response& res, const std::string& email) {
    const User user = ctx.accounts.find_or_create(email);
    const std::string token = ctx.accounts.open_session(user.id);
    send_json(res, 200,
              {{"session", token}, {"expires_at", ctx.clock.now_ms() + kSessionLifetimeMs}, {"user", user_json(user)}});
}

void register_auth_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Post("/api/auth/send-code", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = read_json_object(req, res);
        if (!body) return;
        const std::string email = normalize_email(text_field(*body, "email"));
        // A missing purpose means login; one that is present must be exactly "login".
        const std::string purpose = body->contains("purpose") ? text_field(*body, "purpose") : "login";
        if (email.empty()) return send_error(res, 400, "invalid_email", "邮箱地址无效");
        if (purpose != "login") return send_error(res, 400, "invalid_purpose", "不支持的验证码用途");
        // A new code brings no new guesses: while the tries are used up, none is sent.
        if (const auto locked = ctx.accounts.code_lockout_ms(email); locked > 0)
            return send_throttled(res, locked, "code_exhausted",
                                  "验证码错误次数过多，请 " + wait_text(locked) + "后重新获取");
        // The address is held to two limits at once, the gap between sends and their number, and
        // the client to a third. The lockout is checked before this, so a request turned away
        // there uses up none of these allowances.
        const auto wait = ctx.code_sends.acquire({{"email:" + email, kCodeResendInterval},
                                                  {"email:" + email, kCodeSendsPerEmail},
                                                  {"client:" + req.remote_addr, kCodeSendsPerClient}});
        if (wait > 0)
            return send_throttled(res, wait, "rate_limited", "验证码发送过于频繁，请 " + wait_text(wait) + "后再试");
        // Stored before it is delivered, so the code already works when someone reads it. It is
        // kept as text because it is compared as typed digits, not as a number.
        const std::string code = random_digits(6);
        ctx.accounts.store_code(email, code);
        deliver_code(ctx, email, code);
        send_json(res, 200, {{"ok", true}, {"expires_in", kCodeLifetimeMs / 1000}});
    });

    server.Post("/api/auth/login-code", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = read_json_object(req, res);
        if (!body) return;
        const std::string email = normalize_email(text_field(*body, "email"));
        const std::string code = text_field(*body, "code");
        if (email.empty()) return send_error(res, 400, "invalid_email", "邮箱地址无效");
        // The switch has no default, so a compiler with switch warnings on points here when
        // CodeCheck gains a value.
        switch (ctx.accounts.consume_code(email, code)) {
            case CodeCheck::ok:
                return reply_with_new_session(ctx, res, email);
            case CodeCheck::missing:
                return send_error(res, 400, "code_missing", "请先获取验证码");
            case CodeCheck::expired:
                return send_error(res, 400, "code_expired", "验证码已过期，请重新获取");
            case CodeCheck::exhausted:
                return send_error(res, 429, "code_exhausted", "验证码错误次数过多，请稍后重新获取");
            case CodeCheck::wrong:
                return send_error(res, 400, "code_invalid", "验证码错误");
        }
    });

    server.Post("/api/auth/login", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto body = read_json_object(req, res);
        if (!body) return;
        const std::string email = normalize_email(text_field(*body, "email"));
        const std::string password = text_field(*body, "password");
        // Gives the same answer as a wrong password, and comes before acquire, so an incomplete
        // form costs no try.
        if (email.empty() || password.empty()) return send_error(res, 401, "invalid_credentials", "邮箱或密码错误");
        // Every try counts up front, so parallel guesses cannot slip past the limit; a success
        // then forgets the account's failures and does not count against the client.
        const std::string account_key = "email:" + email;
        // The prefixes keep addresses and clients apart, as both kinds of key live in the same
        // limiter.
        const std::string client_key = "client:" + req.remote_addr;
        const auto wait =
            ctx.password_tries.acquire({{account_key, kPasswordTriesPerEmail}, {client_key, kPasswordTriesPerClient}});
        if (wait > 0)
            return send_throttled(res, wait, "login_throttled", "登录尝试过于频繁，请 " + wait_text(wait) + "后再试");
        // One reply for every failed check, so it does not tell whether the address has an
        // account.
        if (!ctx.accounts.check_password(email, password))
            return send_error(res, 401, "invalid_credentials", "邮箱或密码错误");
        ctx.password_tries.clear(account_key);
        // Gives back just this one try. A client with four failures on other accounts still has
        // four after a success; clearing its key would let a sign-in to one's own account reset
        // the count for guesses at others.
        ctx.password_tries.release_one(client_key);
        reply_with_new_session(ctx, res, email);
    });

    server.Post("/api/auth/logout", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto token = bearer_token(req);
        // A request without a token gets the same 204, so signing out twice is harmless to the
        // client.
        if (!token.empty()) ctx.accounts.revoke_session(token);
        res.status = 204;
    });
}

}  // namespace vx
