// Public sign-in options, the account record and the user's gateway key.
#include "http/replies.hpp"
#include "http/routes.hpp"

namespace vx {

using nlohmann::json;

namespace {

json plans_json() {
    // Each inner list turns into an object because its elements are pairs starting with a string;
    // json::array fixes the outer list as an array.
    return json::array(
        {{{"id", "free"}, {"name", "Free"}}, {{"id", "pro"}, {"name", "Pro"}}, {{"id", "team"}, {"name", "Team"}}});
}

}  // namespace

// The handlers keep a reference to ctx, so it must outlive the server.
void register_account_routes(httplib::Server& server, ServiceContext& ctx) {
    server.Get("/api/config", [&ctx](const httplib::Request&, httplib::Response& res) {
        // Browser sign-in is the master switch: while it is off, both options read false whatever
        // their own settings say.
        const bool browser = ctx.config.browser_signin;
        send_json(res, 200,
                  {{"alipay_login", browser && ctx.config.alipay_login},
                   {"google_login", browser && ctx.config.google_login}});
    });

    server.Get("/api/account", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        // require_user has already answered 401 here.
        if (!user) return;
        send_json(res, 200,
                  {{"user", user_json(*user)},
                   {"subscription", {{"plan", user->plan}, {"active", true}, {"expires_at", nullptr}}},
                   {"plans", plans_json()}});
    });

    server.Get("/api/tm/token", [&ctx](const httplib::Request& req, httplib::Response& res) {
        auto user = require_user(ctx, req, res);
        if (!user) return;
        // Returns the key together with the address it works against, the service's origin
        // followed by "/v1".
        send_json(res, 200, {{"token", ctx.accounts.gateway_key(user->id)}, {"base_url", ctx.gateway_base()}});
    });
}

}  // namespace vx
