#pragma once
// One plain GET to a loopback server, to learn whether it answers at all.
#include <chrono>
#include <string>

namespace corvane::net {

/// Whether the server at `url` answers a GET with credentials `user_password` ("user:password",
/// sent as Basic) within `timeout`: any HTTP status counts; no answer, a refused connection or a
/// time-out does not. Never goes through a proxy and follows no redirect.
bool http_answers(const std::string& url, const std::string& user_password, std::chrono::milliseconds timeout);

}  // namespace corvane::net
