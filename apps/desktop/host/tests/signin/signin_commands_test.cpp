#include "lib/signin/signin_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace corvane::signin {
namespace {

using namespace std::chrono_literals;

// The start address goes to the system's opener, which would run a file or another program's
// scheme just as readily as a web page.
// On a thread of its own: a sign-in that did start would wait for its callback for minutes.
Result<Json> refused_within_seconds(Result<Json> (*login)(HostContext&, const std::string&), const std::string& base) {
    auto done = std::make_shared<std::promise<Result<Json>>>();
    auto answer = done->get_future();
    std::thread([done, login, base] {
        AgentState agent;
        HostContext ctx{agent, {}, "https://svc.example", ""};
        done->set_value(login(ctx, base));
    }).detach();
    // Asked again every 100 ms rather than once: under Wine, MinGW's timed wait can miss the
    // wake-up, and a refusal would read as a sign-in that started.
    for (auto waited = 0ms; answer.wait_for(100ms) != std::future_status::ready; waited += 100ms) {
        if (waited >= 10s) return Json(base + " started a sign-in");
    }
    return answer.get();
}

TEST(SignInCommands, OpenOnlyWebAddresses) {
    for (const char* api_base : {"file:///etc/passwd", "javascript:alert(1)", "x-scheme-handler:evil", " https://a"}) {
        auto reply = refused_within_seconds(google_login, api_base);
        ASSERT_FALSE(reply.ok()) << api_base;
        EXPECT_EQ(reply.error(), "only http(s) urls can be opened") << api_base;
    }
}

// The start page learns the callback's port and state, so only the configured service gets it.
TEST(SignInCommands, StartOnlyAtTheConfiguredService) {
    for (auto login : {google_login, alipay_login}) {
        for (const char* api_base : {"https://evil.example", "https://svc.example.evil.example", "http://svc.example",
                                     "https://svc.example@evil.example", "https://svc.example:8443",
                                     "https://svc.example/elsewhere", "https://svc.example?x=/"}) {
            auto reply = refused_within_seconds(login, api_base);
            ASSERT_FALSE(reply.ok()) << api_base;
            EXPECT_EQ(reply.error(), "只能通过 Corvane 配置的服务地址登录") << api_base;
        }
    }
}

}  // namespace
}  // namespace corvane::signin
