#pragma once
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http/context.hpp"

namespace vx {

/// JSON text that never throws on invalid UTF-8 coming from outside.
std::string dump_json(const nlohmann::json& value);
void send_json(httplib::Response& res, int status, const nlohmann::json& body);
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
