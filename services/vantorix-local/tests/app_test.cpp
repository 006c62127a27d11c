/*
 * Drives a running service over HTTP through its /api/app routes, from device sign-in to sessions,
 * messages and usage. Each test starts its own RunningService, and its steps build on one another.
 * In the first, a device code is polled before and after approval until it yields a session. In
 * the second, one session token authorises the calls, and the id of the created session links the
 * message, the stored history and the final deletion.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

TEST(AppInterface, DeviceSignInNeedsApprovalAndSignsInOnce) {
    RunningService svc;
    auto c = svc.client();
    auto start = body_of(c.Post("/api/app/device/start", json{{"platform", "linux"}, {"device_name", "box"}}.dump(),
                                "application/json"));
    const std::string code = start["code"];
    // Polls the same code at each stage, so the answers can be compared: pending, ready, then
    // consumed.
    auto poll = [&] {
        return body_of(c.Post("/api/app/device/poll", json{{"code", code}}.dump(), "application/json"));
    };
    EXPECT_EQ(poll()["status"], "pending");
    // verification_url is absolute; cutting off the origin leaves the path this client needs.
    ASSERT_EQ(c.Get(start["verification_url"].get<std::string>().substr(svc.origin().size()))->status, 200);
    c.Post("/api/app/device/approve", httplib::Params{{"code", code}, {"email", "dev@x.io"}, {"decision", "approve"}});
    // The reply is kept because the session is handed out once: the next poll answers consumed.
    auto ready = poll();
    ASSERT_EQ(ready["status"], "ready");
    auto boot = body_of(c.Get("/api/app/bootstrap", bearer(ready["session"])));
    EXPECT_EQ(boot["user"]["email"], "dev@x.io");
    EXPECT_TRUE(boot["gateway"]["token"].get<std::string>().starts_with("vx-"));
    EXPECT_EQ(poll()["status"], "consumed");
    EXPECT_EQ(c.Post("/api/app/device/poll", json{{"code", "nope"}}.dump(), "application/json")->status, 404);
}

TEST(AppInterface, SessionsWithMessagesAndUsage) {
    RunningService svc;
    auto c = svc.client();
    const auto auth = bearer(svc.sign_in("app@x.io"));
    EXPECT_EQ(body_of(c.Get("/api/app/models", auth))["models"].size(), 12u);

    auto created =
        body_of(c.Post("/api/app/sessions", auth, json{{"title", "周报"}}.dump(), "application/json"))["session"];
    const std::string id = created["id"];
    EXPECT_EQ(created["title"], "周报");
    auto sent = body_of(c.Post("/api/app/sessions/" + id + "/messages", auth,
                               json{{"text", "你好"}, {"model", "qwen3.6-max"}, {"attachments", json::array()}}.dump(),
                               "application/json"));
    EXPECT_EQ(sent["message"]["role"], "assistant");
    EXPECT_NE(sent["message"]["text"].get<std::string>().find("你好"), std::string::npos);

    auto one = body_of(c.Get("/api/app/sessions/" + id, auth));
    // One send stores two messages, the user's text first and the assistant's reply second.
    ASSERT_EQ(one["messages"].size(), 2u);
    EXPECT_EQ(one["messages"][0]["text"], "你好");
    EXPECT_EQ(body_of(c.Get("/api/app/sessions", auth))["sessions"].size(), 1u);

    auto usage = body_of(c.Get("/api/app/usage?range=month", auth));
    // The single send above counts as one request, under the model it named.
    EXPECT_EQ(usage["summary"]["requests"], 1);
    EXPECT_EQ(usage["summary"]["models"][0]["model"], "qwen3.6-max");
    EXPECT_EQ(c.Get("/api/app/usage?range=decade", auth)->status, 400);

    EXPECT_EQ(c.Delete("/api/app/sessions/" + id, auth)->status, 204);
    EXPECT_EQ(c.Get("/api/app/sessions/" + id, auth)->status, 404);
    EXPECT_EQ(c.Get("/api/app/sessions")->status, 401);
}

}  // namespace
}  // namespace vx::test
