#pragma once
#include <httplib.h>

#include <string_view>

namespace vx {

/// The front end's origins: the app's own two, its development server, and any loopback page.
bool is_allowed_origin(std::string_view origin);
/// Adds CORS headers for allowed origins and answers preflight requests.
void install_cors(httplib::Server& server);

}  // namespace vx
