// The limits that keep sign-in codes and passwords from being guessed and mail from being flooded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "rate_limit.hpp"
#include "service_fixture.hpp"
#include "store/database.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

httplib::Result post_json(httplib::Client& c, const std::string& path, const json& body) {
    return c.Post(path, body.dump(), "application/json");
}

httplib::Result send_code(httplib::Client& c, const std::string& email) {
    return post_json(c, "/api/auth/send-code", {{"email", email}, {"purpose", "login"}});
}

void expect_throttled(const httplib::Result& reply, const char* error, const std::string& what) {
    ASSERT_TRUE(reply) << what;
    EXPECT_EQ(reply->status, 429) << what;
    auto body = body_of(reply);
    EXPECT_EQ(body["error"], error) << what;
    EXPECT_FALSE(body.value("message", "").empty()) << what;
}

TEST(CodeTries, ResendKeepsTheTryCount) {
    RunningService svc;
    auto c = svc.client();
    const auto code_of = [&] { return read_file(svc.data_dir() / "codes" / "t@x.io").substr(0, 6); };
    const auto wrong = [](const std::string& code) { return code == "000000" ? "111111" : "000000"; };

    ASSERT_EQ(send_code(c, "t@x.io")->status, 200);
    for (int i = 0; i < kCodeAttempts - 1; ++i)
        EXPECT_EQ(post_json(c, "/api/auth/login-code", {{"email", "t@x.io"}, {"code", wrong(code_of())}})->status, 400);
    // A fresh code does not bring fresh guesses: the next wrong one is the last.
    svc.clock().advance_ms(kCodeResendInterval.window_ms);
    ASSERT_EQ(send_code(c, "t@x.io")->status, 200);
    const std::string code = code_of();
    expect_throttled(post_json(c, "/api/auth/login-code", {{"email", "t@x.io"}, {"code", wrong(code)}}),
                     "code_exhausted", "last guess");
    EXPECT_NE(post_json(c, "/api/auth/login-code", {{"email", "t@x.io"}, {"code", code}})->status, 200);

    // Until the try window ends no new code is sent, so none can be guessed.
    svc.clock().advance_ms(kCodeResendInterval.window_ms);
    expect_throttled(send_code(c, "t@x.io"), "code_exhausted", "resend while locked");
    svc.clock().advance_ms(kCodeLifetimeMs);
    ASSERT_EQ(send_code(c, "t@x.io")->status, 200);
    EXPECT_EQ(post_json(c, "/api/auth/login-code", {{"email", "t@x.io"}, {"code", code_of()}})->status, 200);
}

TEST(CodeSends, ThrottledPerAddressAndPerClient) {
    RunningService svc;
    auto c = svc.client();
    ASSERT_EQ(send_code(c, "s@x.io")->status, 200);
    auto again = send_code(c, "s@x.io");
    expect_throttled(again, "rate_limited", "second send within the interval");
    EXPECT_FALSE(again->get_header_value("Retry-After").empty());
    svc.clock().advance_ms(kCodeResendInterval.window_ms);
    EXPECT_EQ(send_code(c, "s@x.io")->status, 200);

    // Hourly cap for one address, even when every send waits out the interval.
    for (int i = 2; i < kCodeSendsPerEmail.count; ++i) {
        svc.clock().advance_ms(kCodeResendInterval.window_ms);
        EXPECT_EQ(send_code(c, "s@x.io")->status, 200) << i;
    }
    svc.clock().advance_ms(kCodeResendInterval.window_ms);
    expect_throttled(send_code(c, "s@x.io"), "rate_limited", "over the hourly cap");

    // One client cannot mail many addresses at once either.
    svc.clock().advance_ms(kCodeSendsPerEmail.window_ms);
    for (int i = 0; i < kCodeSendsPerClient.count; ++i)
        EXPECT_EQ(send_code(c, "many" + std::to_string(i) + "@x.io")->status, 200) << i;
    expect_throttled(send_code(c, "one-more@x.io"), "rate_limited", "over the client cap");
    svc.clock().advance_ms(kCodeSendsPerClient.window_ms);
    EXPECT_EQ(send_code(c, "one-more@x.io")->status, 200);
}

TEST(Password, TriesAreLimitedPerAccountAndPerClient) {
    RunningService svc;
    auto hash = hash_password("correct horse");
    ASSERT_TRUE(hash);
    svc.context().accounts.set_password("p@x.io", *hash);
    auto c = svc.client();
    const auto login = [&](const std::string& email, const std::string& password) {
        return post_json(c, "/api/auth/login", {{"email", email}, {"password", password}});
    };

    // A success forgets the account's failures.
    for (int i = 0; i < kPasswordTriesPerEmail.count - 1; ++i) EXPECT_EQ(login("p@x.io", "wrong")->status, 401);
    ASSERT_EQ(login("p@x.io", "correct horse")->status, 200);
    for (int i = 0; i < kPasswordTriesPerEmail.count; ++i) EXPECT_EQ(login("p@x.io", "wrong")->status, 401) << i;
    // Then even the right password waits.
    expect_throttled(login("p@x.io", "correct horse"), "login_throttled", "account after too many failures");
    svc.clock().advance_ms(kPasswordTriesPerEmail.window_ms);
    ASSERT_EQ(login("p@x.io", "correct horse")->status, 200);

    // Guessing across many addresses from one client stops too.
    for (int i = 0; i < kPasswordTriesPerClient.count; ++i)
        EXPECT_EQ(login("guess" + std::to_string(i) + "@x.io", "x")->status, 401) << i;
    expect_throttled(login("fresh@x.io", "x"), "login_throttled", "client after too many failures");
    svc.clock().advance_ms(kPasswordTriesPerClient.window_ms);
    EXPECT_EQ(login("fresh@x.io", "x")->status, 401);
}

TEST(Password, EveryAddressPaysForOneHashCheck) {
    // Unknown addresses and accounts without a password run the same Argon2 check as real ones,
    // so the reply time does not tell which addresses have a password account.
    RunningService svc;
    auto hash = hash_password("correct horse");
    ASSERT_TRUE(hash);
    svc.context().accounts.set_password("p@x.io", *hash);
    svc.context().accounts.find_or_create("code-only@x.io");
    auto c = svc.client();
    for (const char* email : {"p@x.io", "nobody@x.io", "code-only@x.io"}) {
        const auto before = password_verifications();
        auto reply = post_json(c, "/api/auth/login", {{"email", email}, {"password", "wrong"}});
        EXPECT_EQ(reply->status, 401) << email;
        EXPECT_EQ(body_of(reply)["error"], "invalid_credentials") << email;
        EXPECT_EQ(password_verifications() - before, 1u) << email;
    }
}

TEST(EmailCode, CodeFilesAreReadableByTheOwnerOnly) {
    RunningService svc;
    auto c = svc.client();
    const auto codes = svc.data_dir() / "codes";
    // A file left world-readable by an older version is tightened on the next send.
    std::filesystem::create_directories(codes);
    { std::ofstream(codes / "old@x.io") << "123456\n"; }
    ::chmod((codes / "old@x.io").c_str(), 0644);

    using std::filesystem::perms;
    for (const char* email : {"new@x.io", "old@x.io"}) {
        ASSERT_EQ(send_code(c, email)->status, 200) << email;
        EXPECT_EQ(std::filesystem::status(codes / email).permissions() & perms::all,
                  perms::owner_read | perms::owner_write)
            << email;
        EXPECT_EQ(read_file(codes / email).size(), 7u) << email;
    }
    EXPECT_EQ(std::filesystem::status(codes).permissions() & (perms::group_all | perms::others_all), perms::none);
}

TEST(CodeTries, DataFolderFromBeforeTheTryWindowStillSignsIn) {
    TempDir dir;
    {
        // The code table as older versions made it, with a code pending.
        std::string error;
        auto db = Database::open(dir.path() / "vantorix.db", &error);
        ASSERT_TRUE(db) << error;
        db->exec(
            "DROP TABLE login_codes; CREATE TABLE login_codes(email TEXT PRIMARY KEY, code_hash TEXT NOT NULL, "
            "expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0); "
            "INSERT INTO login_codes VALUES('old@x.io', 'x', 0, 3);");
    }
    RunningService svc({}, dir.path());
    auto c = svc.client();
    ASSERT_EQ(send_code(c, "old@x.io")->status, 200);
    const std::string code = read_file(dir.path() / "codes" / "old@x.io").substr(0, 6);
    EXPECT_EQ(post_json(c, "/api/auth/login-code", {{"email", "old@x.io"}, {"code", code}})->status, 200);
}

}  // namespace
}  // namespace vx::test
