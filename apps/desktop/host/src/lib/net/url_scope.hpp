#pragma once
// Which URLs the page's fetch over the bridge may reach.
#include <string>

namespace corvane::net {

/// True when the URL is inside the scope for the given service origin.
bool url_in_scope(const std::string& url, const std::string& service_origin);

}  // namespace corvane::net
