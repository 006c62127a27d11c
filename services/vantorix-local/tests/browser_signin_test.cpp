/*
 * Tests sign-in through browser pages, both the consent pages that redirect to a loopback port and
 * the Alipay scan that is polled. In the consent flow a start with port and state gives a page
 * with a token, posting that token redirects to the callback with a ticket, and the ticket is
 * exchanged for a session. CallbackListener plays the receiving app on its own thread, and
 * follow_redirect plays the browser that opens the redirect. Around these paths the tests check
 * that tokens and tickets work once, belong to their own start or provider, and expire.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

/// Stands in for the desktop host's loopback listener: records the path and query of the first request.
class CallbackListener {
public:
    // The port is bound before the thread starts, so port() is valid as soon as the constructor
    // returns and can go into a start request.
    CallbackListener() {
        // The pattern matches any path, so a GET to a wrong one is recorded and shows up in the
        // test's path check instead of being lost as a 404.
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard guard(mutex_);
            // Only the first request is kept; a later one still gets an answer but cannot
            // overwrite what wait() returns.
            if (!got_) {
                path_ = req.path;
                params_ = req.params;
            }
            got_ = true;
            changed_.notify_all();
            res.set_content("ok", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~CallbackListener() {
        // stop() makes listen_after_bind return. Without it, join() would wait forever.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    /// The query of the first request; `path` gets its path.
    httplib::Params wait(std::string* path = nullptr) {
        std::unique_lock guard(mutex_);
        // The predicate covers a request that arrived before the wait began, as well as spurious
        // wake-ups. After ten seconds the wait ends anyway with an empty path and no parameters,
        // so the test fails on its own checks and does not hang.
        changed_.wait_for(guard, std::chrono::seconds(10), [&] { return got_; });
        if (path) *path = path_;
        return params_;
    }
    // Unlike wait(), this returns at once, which suits a check that nothing has arrived.
    bool called() {
        std::lock_guard guard(mutex_);
        return got_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards path_, params_ and got_, which the server's handler writes and the test thread reads.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string path_;
    httplib::Params params_;
    bool got_ = false;
};

/// Does what the browser does with the service's redirect: opens the Location on the loopback listener.
void follow_redirect(const httplib::Result& reply, int port) {
    // A failed ASSERT leaves only this function. The calling test goes on, and a wait() after it
    // then runs into its time limit.
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 302);
    const std::string location = reply->get_header_value("Location");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // Checked before the origin is cut off below, since that cut is only right when Location
    // really begins with this origin.
    ASSERT_TRUE(location.starts_with(origin + "/callback?")) << location;
    httplib::Client browser("127.0.0.1", port);
    ASSERT_TRUE(browser.Get(location.substr(origin.size())));
}

// Returning "<absent>" lets a test tell a missing parameter from one that is present but empty.
std::string param(const httplib::Params& params, const char* name) {
    auto it = params.find(name);
    return it == params.end() ? "<absent>" : it->second;
}

/// A fresh 128-bit state, as the desktop app makes one per sign-in.
std::string new_state() { return random_token("", 16); }

/// The anti-forgery token in a consent page's form; empty when there is none.
std::string consent_token(const std::string& page) {
    // The match is on exact text, so a change to the order or quoting of these attributes in the
    // page makes the token look absent.
    const std::string marker = "name=\"consent_token\" value=\"";
    const auto at = page.find(marker);
    if (at == std::string::npos) return {};
    const auto from = at + marker.size();
    // The token runs up to the next quote. With value="ab12", from points at the a and the quote
    // lies four characters on, so four are taken.
    return page.substr(from, page.find('"', from) - from);
}

/// Opens the consent page of a start and gives the token its form carries.
std::string open_consent(httplib::Client& c, const std::string& provider, int port, const std::string& state) {
    auto page = c.Get("/api/auth/" + provider + "/start?port=" + std::to_string(port) + "&state=" + state);
    if (!page || page->status != 200) {
        // ADD_FAILURE is used because ASSERT macros work only in functions returning void. No
        // reply at all is reported as status 0.
        ADD_FAILURE() << "start page: " << (page ? page->status : 0);
        return {};
    }
    return consent_token(page->body);
}

// The flag has to be set explicitly, since a default config leaves these routes answering 404.
ServiceConfig with_browser_signin() {
    ServiceConfig cfg;
    cfg.browser_signin = true;
    return cfg;
}

TEST(BrowserSignIn, ConsentPagesAreOffUnlessAskedFor) {
    RunningService svc;
    auto c = svc.client();
    // A well-formed state of 32 hex digits, so a 404 below comes from the route being off and not
    // from bad input.
    const std::string state(32, 'a');
    const httplib::Params consent{{"port", "4000"}, {"state", state}, {"email", "x@x.io"}, {"decision", "approve"}};
    struct Case {
        const char* what;
        httplib::Result reply;
    };
    // The requests are sent while this array is being filled, in the order listed; the loop below
    // only looks at the replies.
    Case cases[] = {
        {"google start", c.Get("/api/auth/google/start?port=4000&state=" + state)},
        {"alipay start", c.Get("/api/auth/alipay/start?port=4000&state=" + state)},
        {"google consent", c.Post("/api/auth/google/consent", consent)},
        {"alipay consent", c.Post("/api/auth/alipay/consent", consent)},
        {"google ticket", c.Post("/api/auth/google/ticket", json{{"ticket", "tk_x"}}.dump(), "application/json")},
        {"scan start", c.Get("/api/auth/alipay/qr/start")},
        {"scan page", c.Get("/api/auth/alipay/qr/scan?state=" + state)},
        {"scan approval", c.Post("/api/auth/alipay/qr/scan", consent)},
        {"scan poll", c.Get("/api/auth/alipay/qr/poll?state=" + state)},
    };
    // Bound by reference because an httplib::Result cannot be copied.
    for (const auto& [what, reply] : cases) {
        ASSERT_TRUE(reply) << what;
        EXPECT_EQ(reply->status, 404) << what;
    }
    auto config = body_of(c.Get("/api/config"));
    EXPECT_EQ(config["google_login"], false);
    EXPECT_EQ(config["alipay_login"], false);
}

TEST(BrowserSignIn, GoogleConsentRedirectsTicketAndStateToTheCallback) {
    RunningService svc(with_browser_signin());
    CallbackListener listener;
    auto c = svc.client();
    const std::string state = new_state();

    auto page = c.Get("/api/auth/google/start?port=" + std::to_string(listener.port()) + "&state=" + state);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=email"), std::string::npos);
    EXPECT_NE(page->body.find("Google"), std::string::npos);
    const std::string token = consent_token(page->body);
    ASSERT_GE(token.size(), 32u);

    follow_redirect(c.Post("/api/auth/google/consent", httplib::Params{{"port", std::to_string(listener.port())},
                                                                       {"state", state},
                                                                       {"consent_token", token},
                                                                       {"email", "g@x.io"},
                                                                       {"decision", "approve"}}),
                    listener.port());
    std::string path;
    const auto params = listener.wait(&path);
    EXPECT_EQ(path, "/callback");
    EXPECT_EQ(param(params, "state"), state);
    const std::string ticket = param(params, "ticket");
    ASSERT_TRUE(ticket.starts_with("tk_")) << ticket;

    // A Google ticket is not an Alipay ticket, and it works only once.
    EXPECT_EQ(c.Post("/api/auth/alipay/ticket", json{{"ticket", ticket}}.dump(), "application/json")->status, 400);
    // The refused Alipay attempt above must leave the ticket unspent, or this exchange would fail.
    auto exchanged = c.Post("/api/auth/google/ticket", {{"X-Corvane-App", "1"}}, json{{"ticket", ticket}}.dump(),
                            "application/json");
    ASSERT_EQ(exchanged->status, 200);
    EXPECT_EQ(body_of(c.Get("/api/account", bearer(body_of(exchanged)["session"])))["user"]["email"], "g@x.io");
    EXPECT_EQ(c.Post("/api/auth/google/ticket", json{{"ticket", ticket}}.dump(), "application/json")->status, 400);
}

TEST(BrowserSignIn, RefusalSendsErrorAndStateAndBadPortsAreRejected) {
    RunningService svc(with_browser_signin());
    CallbackListener listener;
    auto c = svc.client();
    const std::string state = new_state();
    // A refusal goes through the same form as an approval, so it needs the page's token too, but
    // no email.
    const std::string token = open_consent(c, "alipay", listener.port(), state);
    follow_redirect(c.Post("/api/auth/alipay/consent", httplib::Params{{"port", std::to_string(listener.port())},
                                                                       {"state", state},
                                                                       {"consent_token", token},
                                                                       {"decision", "refuse"}}),
                    listener.port());
    std::string path;
    const auto params = listener.wait(&path);
    EXPECT_EQ(path, "/callback");
    EXPECT_EQ(param(params, "state"), state);
    // Checking for "<absent>" also rules out an empty ticket parameter.
    EXPECT_EQ(param(params, "ticket"), "<absent>");
    // The error text shown to the user has to name the provider, here Alipay.
    EXPECT_NE(param(params, "error").find("支付宝"), std::string::npos);

    // Empty, zero, above 65535, and digits followed by letters, which a lenient parser would read
    // as 80.
    for (const char* port : {"", "0", "70000", "80abc"})
        EXPECT_EQ(c.Get(std::string("/api/auth/google/start?state=") + state + "&port=" + port)->status, 400) << port;
}

TEST(BrowserSignIn, StartRequiresA128BitState) {
    RunningService svc(with_browser_signin());
    auto c = svc.client();
    struct Case {
        const char* what;
        std::string query;
        int status;
    };
    // A hex digit holds 4 bits, so 32 digits are the least that make 128 bits and 31 fall short.
    // The %20 case decodes to 33 characters, long enough but with a space among them. The last two
    // cases show that longer and upper-case states pass, which puts the upper limit somewhere from
    // 64 to below 4096 digits.
    const Case cases[] = {
        {"no state", "", 400},
        {"empty state", "&state=", 400},
        {"31 hex digits", "&state=" + std::string(31, 'a'), 400},
        {"not hex", "&state=" + std::string(32, 'g'), 400},
        {"hex with a space", "&state=" + std::string(16, 'a') + "%20" + std::string(16, 'a'), 400},
        {"far too long", "&state=" + std::string(4096, 'a'), 400},
        {"32 hex digits", "&state=" + std::string(32, 'a'), 200},
        {"64 upper-case hex digits", "&state=" + std::string(64, 'F'), 200},
    };
    for (const auto& [what, query, status] : cases) {
        auto reply = c.Get("/api/auth/google/start?port=4000" + query);
        ASSERT_TRUE(reply) << what;
        EXPECT_EQ(reply->status, status) << what;
        // A refused start shows no form that could be posted.
        EXPECT_EQ(consent_token(reply->body).empty(), status != 200) << what;
    }
}

TEST(BrowserSignIn, ConsentNeedsTheTokenOfItsOwnStart) {
    RunningService svc(with_browser_signin());
    CallbackListener listener;
    auto c = svc.client();
    const std::string port = std::to_string(listener.port());
    const std::string state = new_state();
    const std::string other_state = new_state();
    // The first start is the real one. The next three each differ from it in one value, the state,
    // the provider or the port, so each refusal below shows that the token is tied to that value.
    const std::string token = open_consent(c, "google", listener.port(), state);
    const std::string other_token = open_consent(c, "google", listener.port(), other_state);
    const std::string alipay_token = open_consent(c, "alipay", listener.port(), state);
    // Nothing needs to listen on port 4000, because this start's page is opened only for its
    // token.
    const std::string elsewhere_token = open_consent(c, "google", 4000, state);

    // What another site could post: no token, a made-up one, or a real one of another start.
    struct Case {
        const char* what;
        httplib::Params form;
    };
    // The port and state match the real start, so a refusal can only come from the token.
    const auto form = [&](const std::string& with_token, const char* decision) {
        httplib::Params p{{"port", port}, {"state", state}, {"email", "attacker@x.io"}, {"decision", decision}};
        // An empty argument leaves the field out altogether instead of sending it empty.
        if (!with_token.empty()) p.emplace("consent_token", with_token);
        return p;
    };
    const Case forged[] = {
        {"no token", form("", "approve")},
        {"no token, refusing", form("", "refuse")},
        {"made-up token", form(std::string(64, 'a'), "approve")},
        {"token of another state", form(other_token, "approve")},
        {"token of the other provider", form(alipay_token, "approve")},
        {"token of another port", form(elsewhere_token, "approve")},
    };
    for (const auto& [what, params] : forged) {
        auto reply = c.Post("/api/auth/google/consent", params);
        ASSERT_TRUE(reply) << what;
        EXPECT_EQ(reply->status, 403) << what;
        // Without a Location the browser has nowhere to go, so a refused post cannot reach the
        // app's callback, not even with an error.
        EXPECT_FALSE(reply->has_header("Location")) << what;
    }
    EXPECT_FALSE(listener.called());

    // The page's own token works, once.
    ASSERT_FALSE(token.empty());
    // The six refusals above must not have spent the real token, or this post would fail as well.
    auto real = c.Post("/api/auth/google/consent", form(token, "approve"));
    follow_redirect(real, listener.port());
    EXPECT_TRUE(param(listener.wait(), "ticket").starts_with("tk_"));
    // A spent token is answered just like a made-up one.
    EXPECT_EQ(c.Post("/api/auth/google/consent", form(token, "approve"))->status, 403);
}

TEST(BrowserSignIn, TicketsExpire) {
    RunningService svc(with_browser_signin());
    // The ticket is issued directly, without the pages, so the clock step is all that lies between
    // issue and exchange.
    const std::string ticket = svc.context().accounts.issue_ticket("google", "late@x.io");
    // Five minutes is 300,000 ms; a ticket that has reached exactly that age is already refused.
    svc.clock().advance_ms(5 * 60 * 1000);
    auto c = svc.client();
    auto reply = c.Post("/api/auth/google/ticket", json{{"ticket", ticket}}.dump(), "application/json");
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(body_of(reply)["error"], "invalid_ticket");
}

TEST(AlipayScan, PollMovesFromWaitingToReadyOnce) {
    RunningService svc(with_browser_signin());
    auto c = svc.client();
    auto start = body_of(c.Get("/api/auth/alipay/qr/start"));
    const std::string state = start["state"];
    const std::string url = start["url"];
    ASSERT_TRUE(url.starts_with(svc.origin() + "/")) << url;
    const std::string poll = "/api/auth/alipay/qr/poll?state=" + state;
    EXPECT_EQ(body_of(c.Get(poll))["status"], "waiting");

    auto scan_page = c.Get(url.substr(svc.origin().size()));
    ASSERT_EQ(scan_page->status, 200);
    // The state ties this approval to the waiting poll: one side posts it with the form, the other
    // asks for it by query.
    c.Post("/api/auth/alipay/qr/scan",
           httplib::Params{{"state", state}, {"email", "ali@x.io"}, {"decision", "approve"}});

    // This reply carries the ticket and comes only once, so it is kept for the exchange; the last
    // poll below gets error.
    auto ready = body_of(c.Get(poll));
    ASSERT_EQ(ready["status"], "ready");
    auto session =
        body_of(c.Post("/api/auth/alipay/ticket", json{{"ticket", ready["ticket"]}}.dump(), "application/json"));
    EXPECT_EQ(body_of(c.Get("/api/account", bearer(session["session"])))["user"]["email"], "ali@x.io");
    EXPECT_EQ(body_of(c.Get(poll))["status"], "error");  // a scan signs in once
}

TEST(AlipayScan, RefusedUnknownAndExpiredStates) {
    RunningService svc(with_browser_signin());
    auto c = svc.client();
    const std::string refused = body_of(c.Get("/api/auth/alipay/qr/start"))["state"];
    c.Post("/api/auth/alipay/qr/scan", httplib::Params{{"state", refused}, {"decision", "refuse"}});
    auto r = body_of(c.Get("/api/auth/alipay/qr/poll?state=" + refused));
    EXPECT_EQ(r["status"], "error");
    EXPECT_FALSE(r["error"].get<std::string>().empty());

    EXPECT_EQ(body_of(c.Get("/api/auth/alipay/qr/poll?state=unknown"))["status"], "error");

    const std::string late = body_of(c.Get("/api/auth/alipay/qr/start"))["state"];
    // Three minutes is 180,000 ms, a shorter life than a ticket's five. A scan that ran out
    // reports expired, while a refused or unknown one reports error.
    svc.clock().advance_ms(3 * 60 * 1000);
    EXPECT_EQ(body_of(c.Get("/api/auth/alipay/qr/poll?state=" + late))["status"], "expired");
    // Approving after expiry changes nothing.
    c.Post("/api/auth/alipay/qr/scan", httplib::Params{{"state", late}, {"email", "x@x.io"}, {"decision", "approve"}});
    EXPECT_EQ(body_of(c.Get("/api/auth/alipay/qr/poll?state=" + late))["status"], "expired");
}

}  // namespace
}  // namespace vx::test
