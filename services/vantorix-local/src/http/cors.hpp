#pragma once
#include <httplib.h>

#include <string_view>

namespace vx {

/// The front end's origins: the app's own two, its development server, and any loopback page.
bool is_allowed_origin(std::string_view origin);
/// Adds CORS headers for allowed origins and answers preflight requests; every other request goes
/// on to `then` (the server has one pre-routing handler).
void install_cors(httplib::Server& server, httplib::Server::HandlerWithResponse then);

}  // namespace vx
