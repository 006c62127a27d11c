#pragma once
#include <httplib.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "http/context.hpp"

namespace vx {

/// How deep arrays and objects may nest in JSON the service takes in. No real request or reply
/// comes near; far deeper ones overflow the stack of the recursive copies and printing.
inline constexpr std::size_t kMaxJsonDepth = 64;
inline constexpr const char* kJsonTooDeep = "请求的 JSON 嵌套超过 64 层";
/// Parses without exceptions: discarded when malformed or nested deeper than kMaxJsonDepth.
/// `too_deep`, when given, says which.
nlohmann::json parse_json(std::string_view text, bool* too_deep = nullptr);
/// JSON text that never throws on invalid UTF-8 coming from outside.
std::string dump_json(const nlohmann::json& value);
void send_json(httplib::Response& res, int status, const nlohmann::json& body);
/// A page that signs people in: never inside another site's frame, never cached, no referrer.
void send_signin_html(httplib::Response& res, int status, const std::string& html);
/// The service's error shape: {"error": code, "message": text}.
void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message);
/// The request body as a JSON object; answers 400 and gives none otherwise. An empty body is {}.
std::optional<nlohmann::json> read_json_object(const httplib::Request& req, httplib::Response& res);
std::string bearer_token(const httplib::Request& req);
/// The signed-in user of the request's session token; answers 401 and gives none otherwise.
std::optional<User> require_user(ServiceContext& ctx, const httplib::Request& req, httplib::Response& res);
/// A string member, empty when absent or not a string.
std::string text_field(const nlohmann::json& body, const char* name);

}  // namespace vx
