/*
 * Runs the real service binary as a child process and checks its command line from outside: what
 * it prints, how it takes a password and what a flag switches on. The tests learn the address from
 * the first output line, then talk to the service over HTTP.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

TEST(CommandLine, PrintsOriginFirstAndCodesAsLines) {
    TempDir dir;
    // Port 0 lets the system pick a free port, so the printed origin is the only way to learn it.
    ChildProcess svc({VANTORIX_LOCAL_BIN, "--port", "0", "--data", (dir.path() / "data").string()});
    const std::string origin = svc.read_line();
    ASSERT_TRUE(origin.starts_with("http://127.0.0.1:")) << origin;

    httplib::Client c(origin);
    ASSERT_EQ(c.Post("/api/auth/send-code", json{{"email", "cli@x.io"}}.dump(), "application/json")->status, 200);
    const std::string line = svc.read_line();
    ASSERT_TRUE(line.starts_with("code for cli@x.io: ")) << line;
    // The code is the last six characters of the line.
    const std::string code = line.substr(line.size() - 6);
    EXPECT_EQ(read_file(dir.path() / "data" / "codes" / "cli@x.io"), code + "\n");
    auto login = c.Post("/api/auth/login-code", json{{"email", "cli@x.io"}, {"code", code}}.dump(), "application/json");
    EXPECT_EQ(login->status, 200);
    svc.terminate();
}

TEST(CommandLine, UserAddReadsPasswordFromStandardInput) {
    TempDir dir;
    const std::string data = (dir.path() / "data").string();
    {
        ChildProcess add({VANTORIX_LOCAL_BIN, "user", "add", "Pw@X.io", "--data", data});
        add.write_stdin("s3cret-pass\n");
        add.close_stdin();
        EXPECT_EQ(add.wait(), 0);
    }
    {
        ChildProcess weak({VANTORIX_LOCAL_BIN, "user", "add", "w@x.io", "--data", data});
        weak.write_stdin("short\n");
        weak.close_stdin();
        // A password that is too short is refused with exit status 2.
        EXPECT_EQ(weak.wait(), 2);
    }
    // The service opens the directory the commands wrote to, which is how it knows the account.
    ChildProcess svc({VANTORIX_LOCAL_BIN, "--port", "0", "--data", data});
    httplib::Client c(svc.read_line());
    auto ok =
        c.Post("/api/auth/login", json{{"email", "pw@x.io"}, {"password", "s3cret-pass"}}.dump(), "application/json");
    EXPECT_EQ(ok->status, 200);
    // Only an Argon2id digest is stored.
    EXPECT_EQ(read_file(dir.path() / "data" / "vantorix.db").find("s3cret-pass"), std::string::npos);
}

TEST(CommandLine, BrowserSignInOnlyWithItsFlag) {
    for (const bool on : {false, true}) {
        TempDir dir;
        std::vector<std::string> argv{VANTORIX_LOCAL_BIN, "--port", "0", "--data", (dir.path() / "data").string()};
        if (on) argv.push_back("--browser-signin");
        ChildProcess svc(argv);
        httplib::Client c(svc.read_line());
        EXPECT_EQ(body_of(c.Get("/api/config"))["google_login"], on);
        auto start = c.Get("/api/auth/google/start?port=4000&state=" + std::string(32, 'f'));
        ASSERT_TRUE(start);
        EXPECT_EQ(start->status, on ? 200 : 404) << on;
    }
}

}  // namespace
}  // namespace vx::test
