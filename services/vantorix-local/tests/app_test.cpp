/*
 * Drives device sign-in and the app's conversation endpoints over HTTP against a service started
 * inside each test. A device obtains a code and polls it while an approval, backed by a session or
 * by the page's form token, decides the outcome. The first poll after approval hands over a
 * session, which the tests then use as a bearer token to see who was signed in. The last test
 * follows one conversation from creation through a message and its usage to deletion.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

/// A device sign-in waiting for approval: its code and a poll of it.
struct DeviceStart {
    // Sent both when polling and in the approval form, so it ties the two sides together.
    std::string code;
    std::string verification_url;
};

DeviceStart start_device(httplib::Client& c) {
    auto start = body_of(c.Post("/api/app/device/start", json{{"platform", "linux"}, {"device_name", "box"}}.dump(),
                                "application/json"));
    // Filled by position, so the order must match the fields of DeviceStart. A field absent from
    // the reply becomes an empty string instead of throwing.
    return {start.value("code", ""), start.value("verification_url", "")};
}

// Returns only the body; a check on the HTTP status has to post for itself, as the unknown-code
// case does.
json poll_device(httplib::Client& c, const std::string& code) {
    return body_of(c.Post("/api/app/device/poll", json{{"code", code}}.dump(), "application/json"));
}

/// The anti-forgery token in the approval page's form; empty when there is none.
std::string consent_token(const std::string& page) {
    // Matches the attributes in exactly this order and quoting, so a change in the page's markup
    // makes the token come back empty.
    const std::string marker = "name=\"consent_token\" value=\"";
    const auto at = page.find(marker);
    if (at == std::string::npos) return {};
    const auto from = at + marker.size();
    // The second argument is a length, hence the subtraction. With the marker's 28 characters
    // found at 10, the value starts at 38, and a closing quote at 102 gives 64 characters.
    return page.substr(from, page.find('"', from) - from);
}

TEST(AppInterface, DeviceSignInIsApprovedBySignedInUserAndSignsInOnce) {
    RunningService svc;
    auto c = svc.client();
    const std::string approver = svc.sign_in("dev@x.io");
    const auto device = start_device(c);
    // Polling before a decision leaves the code usable; the same code is approved next.
    EXPECT_EQ(poll_device(c, device.code)["status"], "pending");

    // The e-mail of the form is not who approves: the session is.
    auto approved = c.Post("/api/app/device/approve", bearer(approver),
                           httplib::Params{{"code", device.code}, {"email", "other@x.io"}, {"decision", "approve"}});
    ASSERT_TRUE(approved);
    EXPECT_EQ(approved->status, 200);
    EXPECT_EQ(body_of(approved)["status"], "approved");
    auto ready = poll_device(c, device.code);
    // Stops here unless the session is present, because the next request reads it.
    ASSERT_EQ(ready["status"], "ready");
    auto boot = body_of(c.Get("/api/app/bootstrap", bearer(ready["session"])));
    EXPECT_EQ(boot["user"]["email"], "dev@x.io");
    // The device's new session and the approver's session lead to the same gateway key, since both
    // belong to one user.
    EXPECT_EQ(boot["gateway"]["token"], svc.gateway_key(approver));
    // The session was handed out by the poll before, so repeating the poll must not yield another.
    EXPECT_EQ(poll_device(c, device.code)["status"], "consumed");
    EXPECT_EQ(c.Post("/api/app/device/poll", json{{"code", "nope"}}.dump(), "application/json")->status, 404);

    // Needs a fresh code because the first one is already consumed.
    const auto refused = start_device(c);
    c.Post("/api/app/device/approve", bearer(approver),
           httplib::Params{{"code", refused.code}, {"decision", "refuse"}});
    EXPECT_EQ(poll_device(c, refused.code)["status"], "denied");
}

TEST(AppInterface, DeviceApprovalWithoutSignInChangesNothing) {
    // What a command on the same machine could send: the code it started, any address, no sign-in of its own.
    for (const bool browser_signin : {false, true}) {
        ServiceConfig cfg;
        cfg.browser_signin = browser_signin;
        RunningService svc(cfg);
        auto c = svc.client();
        const auto device = start_device(c);
        // Started only to obtain a genuine form token that belongs to a different code.
        const auto other = start_device(c);
        std::string other_token;
        if (browser_signin) {
            // The URL is absolute while the client is already bound to the origin, so the origin
            // is cut off to leave the path.
            auto page = c.Get(other.verification_url.substr(svc.origin().size()));
            other_token = consent_token(page->body);
            ASSERT_FALSE(other_token.empty());
        } else {
            // The stand-in page is off: nothing to open, no form to post.
            EXPECT_EQ(c.Get(device.verification_url.substr(svc.origin().size()))->status, 404);
        }
        // An empty token leaves the field out altogether, which differs from sending a wrong one.
        const auto form = [&](const char* decision, const std::string& token) {
            httplib::Params p{{"code", device.code}, {"email", "victim@x.io"}, {"decision", decision}};
            if (!token.empty()) p.emplace("consent_token", token);
            return p;
        };
        struct Case {
            const char* what;
            httplib::Headers headers;
            httplib::Params form;
        };
        // With the page off there is no other token, so "x" keeps the field present in the last
        // case.
        const Case cases[] = {
            {"no credential", {}, form("approve", "")},
            {"no credential, refusing", {}, form("refuse", "")},
            {"made-up session", bearer("vxs_" + std::string(43, 'a')), form("approve", "")},
            {"made-up token", {}, form("approve", std::string(64, 'a'))},
            {"token of another code", {}, form("approve", other_token.empty() ? "x" : other_token)},
        };
        for (const auto& [what, headers, params] : cases) {
            auto reply = c.Post("/api/app/device/approve", headers, params);
            ASSERT_TRUE(reply) << what;
            // Either refusal status passes; the test fixes that the request is turned down, not
            // which reason is given.
            EXPECT_TRUE(reply->status == 401 || reply->status == 403) << what << ": " << reply->status;
        }
        // One poll after all the cases is enough: an approval or refusal that slipped through
        // would have moved the code out of "pending".
        EXPECT_EQ(poll_device(c, device.code)["status"], "pending") << "browser sign-in " << browser_signin;
    }
}

TEST(AppInterface, DeviceApprovalPageNeedsItsOwnTokenOnce) {
    ServiceConfig cfg;
    cfg.browser_signin = true;
    RunningService svc(cfg);
    auto c = svc.client();
    const auto device = start_device(c);
    auto page = c.Get(device.verification_url.substr(svc.origin().size()));
    ASSERT_EQ(page->status, 200);
    // The page carries a token that works once, so a cached copy could offer a spent one.
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    const std::string token = consent_token(page->body);
    ASSERT_GE(token.size(), 32u);
    // No session goes with this form, so its own e-mail decides who is signed in, unlike approval
    // by a signed-in user.
    const httplib::Params form{
        {"code", device.code}, {"consent_token", token}, {"email", "page@x.io"}, {"decision", "approve"}};
    EXPECT_EQ(c.Post("/api/app/device/approve", form)->status, 200);
    // The identical form fails the second time because its token was used up by the first.
    EXPECT_EQ(c.Post("/api/app/device/approve", form)->status, 403);
    auto ready = poll_device(c, device.code);
    ASSERT_EQ(ready["status"], "ready");
    EXPECT_EQ(body_of(c.Get("/api/account", bearer(ready["session"])))["user"]["email"], "page@x.io");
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
    // One send stores two messages, the user's text first and the assistant's reply after it.
    ASSERT_EQ(one["messages"].size(), 2u);
    EXPECT_EQ(one["messages"][0]["text"], "你好");
    EXPECT_EQ(body_of(c.Get("/api/app/sessions", auth))["sessions"].size(), 1u);

    auto usage = body_of(c.Get("/api/app/usage?range=month", auth));
    // A message sent through the app is metered as one request.
    EXPECT_EQ(usage["summary"]["requests"], 1);
    EXPECT_EQ(usage["summary"]["models"][0]["model"], "qwen3.6-max");
    EXPECT_EQ(c.Get("/api/app/usage?range=decade", auth)->status, 400);

    EXPECT_EQ(c.Delete("/api/app/sessions/" + id, auth)->status, 204);
    EXPECT_EQ(c.Get("/api/app/sessions/" + id, auth)->status, 404);
    // The missing header alone causes this refusal; the same path answered with the session above.
    EXPECT_EQ(c.Get("/api/app/sessions")->status, 401);
}

}  // namespace
}  // namespace vx::test
