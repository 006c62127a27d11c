#pragma once
#include <httplib.h>

#include "http/context.hpp"

namespace vx {

// One registrar per area of the interface.
void register_auth_routes(httplib::Server& server, ServiceContext& ctx);
void register_browser_signin_routes(httplib::Server& server, ServiceContext& ctx);
void register_account_routes(httplib::Server& server, ServiceContext& ctx);
void register_key_routes(httplib::Server& server, ServiceContext& ctx);
void register_usage_routes(httplib::Server& server, ServiceContext& ctx);
void register_app_routes(httplib::Server& server, ServiceContext& ctx);
void register_gateway_routes(httplib::Server& server, ServiceContext& ctx);

/// Signs the user of `email` in and answers {"session", "expires_at", "user"}.
void reply_with_new_session(ServiceContext& ctx, httplib::Response& res, const std::string& email);
nlohmann::json user_json(const User& user);

}  // namespace vx
