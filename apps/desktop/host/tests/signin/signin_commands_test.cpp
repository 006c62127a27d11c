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
TEST(SignInCommands, OpenOnlyWebAddresses) {
    for (const char* api_base : {"file:///etc/passwd", "javascript:alert(1)", "x-scheme-handler:evil", " https://a"}) {
        // On a thread of its own: a sign-in that did start would wait for its callback for minutes.
        auto done = std::make_shared<std::promise<Result<Json>>>();
        auto answer = done->get_future();
        std::thread([done, base = std::string(api_base)] {
            AgentState agent;
            HostContext ctx{agent, {}, "https://svc.example", ""};
            done->set_value(google_login(ctx, base));
        }).detach();
        ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << api_base << " started a sign-in";
        auto reply = answer.get();
        ASSERT_FALSE(reply.ok()) << api_base;
        EXPECT_EQ(reply.error(), "only http(s) urls can be opened") << api_base;
    }
}

}  // namespace
}  // namespace corvane::signin
