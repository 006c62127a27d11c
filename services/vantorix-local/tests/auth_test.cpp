/*
 * Checks sign-in by emailed code and by password, the life of session tokens, what survives a
 * restart, and the config and cross-origin replies. Requests go over HTTP to a RunningService,
 * while the tests reach behind it for what a client cannot see: the code files in its data
 * directory, its clock and its account store. Time limits are tested by moving that clock forward,
 * so no test waits for real time to pass.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

httplib::Result post_json(httplib::Client& c, const char* path, const json& body, httplib::Headers headers = {}) {
    return c.Post(path, headers, body.dump(), "application/json");
}

TEST(EmailCode, SignInCreatesAccountAndCodeWorksOnce) {
    RunningService svc;
    auto c = svc.client();
    auto sent = post_json(c, "/api/auth/send-code", {{"email", " New@Example.com "}, {"purpose", "login"}});
    ASSERT_EQ(sent->status, 200);
    // The file is named after the normalised address. Taking six characters leaves out the newline
    // that follows the code.
    const std::string code = read_file(svc.data_dir() / "codes" / "new@example.com").substr(0, 6);
    ASSERT_EQ(code.size(), 6u);

    auto login =
        post_json(c, "/api/auth/login-code", {{"email", "new@example.com"}, {"code", code}}, {{"X-Corvane-App", "1"}});
    ASSERT_EQ(login->status, 200);
    const std::string session = body_of(login)["session"];
    auto account = body_of(c.Get("/api/account", bearer(session)));
    EXPECT_EQ(account["user"]["email"], "new@example.com");
    // The first login creates the account, named after the part of the address before the @ and
    // put on an active free plan.
    EXPECT_EQ(account["user"]["name"], "new");
    EXPECT_EQ(account["subscription"]["plan"], "free");
    EXPECT_EQ(account["subscription"]["active"], true);
    EXPECT_TRUE(account["plans"].is_array());

    // The first login used the code up, so the repeat reports code_missing and not code_invalid.
    auto again = post_json(c, "/api/auth/login-code", {{"email", "new@example.com"}, {"code", code}});
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(body_of(again)["error"], "code_missing");
}

TEST(EmailCode, WrongExpiredAndExhaustedCodes) {
    RunningService svc;
    auto c = svc.client();
    const auto code_of = [&] { return read_file(svc.data_dir() / "codes" / "a@b.c").substr(0, 6); };
    // Gives a code sure to differ from the real one: 111111 when the real one is 000000, otherwise
    // 000000.
    const auto wrong = [&](const std::string& code) {
        return code == "000000" ? std::string("111111") : std::string("000000");
    };

    post_json(c, "/api/auth/send-code", {{"email", "a@b.c"}});
    auto bad = post_json(c, "/api/auth/login-code", {{"email", "a@b.c"}, {"code", wrong(code_of())}});
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(body_of(bad)["error"], "code_invalid");
    EXPECT_FALSE(body_of(bad)["message"].get<std::string>().empty());

    // Ten minutes is 600,000 ms, and reaching the limit exactly already counts as expired. The
    // right code is sent, which leaves its age as the reason for refusal.
    svc.clock().advance_ms(10 * 60 * 1000);
    auto expired = post_json(c, "/api/auth/login-code", {{"email", "a@b.c"}, {"code", code_of()}});
    EXPECT_EQ(body_of(expired)["error"], "code_expired");

    post_json(c, "/api/auth/send-code", {{"email", "a@b.c"}});
    const std::string code = code_of();
    // These four wrong guesses and the one after the loop make five; the fifth is answered with
    // 429.
    for (int i = 0; i < 4; ++i) post_json(c, "/api/auth/login-code", {{"email", "a@b.c"}, {"code", wrong(code)}});
    auto locked = post_json(c, "/api/auth/login-code", {{"email", "a@b.c"}, {"code", wrong(code)}});
    EXPECT_EQ(locked->status, 429);
    // After too many guesses even the right code no longer works.
    EXPECT_EQ(post_json(c, "/api/auth/login-code", {{"email", "a@b.c"}, {"code", code}})->status, 400);

    // The address also names a file under codes, so one with path parts such as ../../ has to be
    // refused along with one that has no @.
    EXPECT_EQ(post_json(c, "/api/auth/send-code", {{"email", "not-an-address"}})->status, 400);
    EXPECT_EQ(post_json(c, "/api/auth/send-code", {{"email", "../../x@y"}})->status, 400);
}

TEST(Sessions, ExpiredRevokedAndUnknownTokensGet401) {
    RunningService svc;
    auto c = svc.client();
    // Two sessions of one account: logging out the first must leave the second working.
    const std::string first = svc.sign_in("u@x.io");
    const std::string second = svc.sign_in("u@x.io");

    EXPECT_EQ(c.Post("/api/auth/logout", bearer(first), "", "")->status, 204);
    struct Case {
        std::string token;
        const char* error;
    };
    // The status is 401 in each case, so the error name is what tells a revoked, an unknown and an
    // empty token apart.
    for (const auto& [token, error] :
         {Case{first, "session_revoked"}, Case{"vxs_nonsense", "invalid_session"}, Case{"", "unauthorized"}}) {
        auto reply = c.Get("/api/account", bearer(token));
        EXPECT_EQ(reply->status, 401) << error;
        auto body = body_of(reply);
        EXPECT_EQ(body["error"], error);
        EXPECT_FALSE(body["message"].get<std::string>().empty());
    }
    EXPECT_EQ(c.Get("/api/account", bearer(second))->status, 200);
    // Thirty days is 2,592,000,000 ms, more than a 32-bit int holds, so LL makes the
    // multiplication run in 64 bits.
    svc.clock().advance_ms(30LL * 24 * 3600 * 1000);
    auto expired = c.Get("/api/account", bearer(second));
    EXPECT_EQ(expired->status, 401);
    EXPECT_EQ(body_of(expired)["error"], "session_expired");
}

TEST(Password, Argon2idAccountSignsIn) {
    RunningService svc;
    auto hash = hash_password("correct horse");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->starts_with("$argon2id$"));
    // Stores the hash directly in the running service's accounts, so the login below tests only
    // the checking of a password.
    svc.context().accounts.set_password("p@x.io", *hash);
    auto c = svc.client();
    auto ok =
        post_json(c, "/api/auth/login", {{"email", "P@x.io"}, {"password", "correct horse"}}, {{"X-Corvane-App", "1"}});
    ASSERT_EQ(ok->status, 200);
    EXPECT_EQ(c.Get("/api/account", bearer(body_of(ok)["session"]))->status, 200);
    for (const char* pw : {"wrong", ""}) {
        auto bad = post_json(c, "/api/auth/login", {{"email", "p@x.io"}, {"password", pw}});
        EXPECT_EQ(bad->status, 401);
        EXPECT_EQ(body_of(bad)["error"], "invalid_credentials");
    }
    // An unknown address gets the same status as a wrong password.
    EXPECT_EQ(post_json(c, "/api/auth/login", {{"email", "nobody@x.io"}, {"password", "x"}})->status, 401);
}

TEST(Service, SessionsAndGatewayKeySurviveRestart) {
    // Declared before the services, so it is destroyed after them and both can use the same
    // directory.
    TempDir dir;
    std::string session, key;
    {
        // The inner scope ends this service before the second one opens the same data.
        RunningService svc({}, dir.path());
        session = svc.sign_in("r@x.io");
        key = svc.gateway_key(session);
        EXPECT_TRUE(key.starts_with("vx-"));
    }
    RunningService svc({}, dir.path());
    auto c = svc.client();
    auto token = body_of(c.Get("/api/tm/token", bearer(session)));
    EXPECT_EQ(token["token"], key);
    EXPECT_EQ(token["base_url"], svc.origin() + "/v1");
    // The database keeps only digests and sealed values, never the key itself.
    EXPECT_EQ(read_file(dir.path() / "vantorix.db").find(key), std::string::npos);
    using std::filesystem::perms;
    // Exactly 0600 is expected: a further bit for group, others, execution or set-id makes the
    // comparison fail.
    EXPECT_EQ(std::filesystem::status(dir.path() / "master.key").permissions() & perms::all,
              perms::owner_read | perms::owner_write);
}

TEST(Service, ConfigFlagsAndCors) {
    ServiceConfig cfg;
    cfg.browser_signin = true;
    // Browser sign-in is on as a whole and Google alone is off, so the config has to report the
    // two providers separately.
    cfg.google_login = false;
    RunningService svc(cfg);
    auto c = svc.client();
    auto config = body_of(c.Get("/api/config"));
    EXPECT_EQ(config["alipay_login"], true);
    EXPECT_EQ(config["google_login"], false);

    struct Case {
        const char* origin;
        bool allowed;
    };
    for (auto [origin, allowed] :
         {Case{"corvane://localhost", true}, Case{"http://corvane.localhost", true},
          Case{"http://localhost:5173", true}, Case{"http://127.0.0.1:4321", true}, Case{"http://[::1]:80", true},
          Case{"https://evil.example", false}, Case{"http://127.0.0.1.evil.example", false}}) {
        auto pre = c.Options("/api/account", {{"Origin", origin},
                                              {"Access-Control-Request-Method", "GET"},
                                              {"Access-Control-Request-Headers", "authorization,x-corvane-app"}});
        ASSERT_TRUE(pre) << origin;
        EXPECT_EQ(pre->status, 204);
        // A refused origin still gets 204; get_header_value gives an empty string for the missing
        // header, which is what blocks the browser.
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "") << origin;
        if (allowed) {
            EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("X-Corvane-App"), std::string::npos);
        }
    }
    // A switched-off route refuses its start and consent pages too.
    EXPECT_EQ(c.Get("/api/auth/google/start?port=4000")->status, 403);
    // The start request above carries no state, which gives 400 when the provider is on; its 403
    // shows that the provider switch is checked first.
    EXPECT_EQ(c.Post("/api/auth/google/consent", httplib::Params{{"port", "4000"}, {"decision", "approve"}})->status,
              403);
    // The header is needed on the actual reply too, not just on the preflight, or the browser
    // withholds the body from the page.
    auto get = c.Get("/api/config", {{"Origin", "corvane://localhost"}});
    EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), "corvane://localhost");
}

}  // namespace
}  // namespace vx::test
