#pragma once
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "http/context.hpp"

namespace vx {

/// What every gateway call carries from arrival to its metering record.
struct GatewayCall {
    User user;
    std::string model;
    nlohmann::json request;
    bool stream = false;
    bool include_usage = false;
    std::int64_t started_at = 0;                    // service clock, for the record
    std::chrono::steady_clock::time_point started;  // for latencies
};

/// OpenAI-style error body.
void send_gateway_error(httplib::Response& res, int status, const std::string& message, const std::string& type,
                        const std::string& code);
std::int64_t elapsed_ms(const GatewayCall& call);

void serve_local(ServiceContext& ctx, GatewayCall call, httplib::Response& res);
void serve_forward(ServiceContext& ctx, GatewayCall call, const ProviderKeyRecord& key, std::string secret,
                   httplib::Response& res);

}  // namespace vx
