#pragma once
// The HTTP answers the sign-in listener gives the browser.
#include <string>
#include <string_view>

namespace corvane::signin {

inline constexpr std::string_view kNotFoundResponse = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";

/// `text` with &, <, >, " and ' replaced by character references.
std::string escape_html(std::string_view text);

/// "<label> 登录成功" telling the user to go back to the app.
std::string success_response(std::string_view provider_label);

/// "<label> 登录未完成" showing the service's error text, escaped so it cannot add markup.
std::string failure_response(std::string_view provider_label, std::string_view error_text);

}  // namespace corvane::signin
