#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "clock.hpp"
#include "consent_tokens.hpp"
#include "crypto.hpp"
#include "prefix_cache.hpp"
#include "rate_limit.hpp"
#include "store/accounts.hpp"
#include "store/app_sessions.hpp"
#include "store/approvals.hpp"
#include "store/calls.hpp"
#include "store/database.hpp"
#include "store/provider_keys.hpp"

namespace vx {

/// How long a client may take to send a request; past it the connection is closed.
struct ConnectionLimits {
    std::chrono::milliseconds header_deadline{10'000};   // request line and headers, from their first byte
    std::chrono::milliseconds request_deadline{60'000};  // the whole request with its body
};

struct ServiceConfig {
    std::filesystem::path data_dir;
    std::string host = "127.0.0.1";
    int port = 0;
    std::string public_origin;  // empty: http://<host>:<port>
    // The Google and Alipay consent pages (and the Alipay scan page) sign anyone in as any address:
    // a stand-in for demos, served only when asked for.
    bool browser_signin = false;
    bool alipay_login = true;
    bool google_login = true;
    double fx = 7.2;
    std::filesystem::path request_log;  // empty: gateway requests are not logged
    ConnectionLimits limits;
};

/// Everything the route handlers share. Built once by `Service`.
struct ServiceContext {
    ServiceConfig config;
    std::string origin;
    const Clock& clock;
    SecretBox box;
    std::unique_ptr<Database> db;
    AccountStore accounts;
    ApprovalStore approvals;
    ProviderKeyStore keys;
    CallStore calls;
    AppSessionStore app_sessions;
    PrefixCache prefix_cache;
    RateLimiter code_sends;      // keyed "email:<address>" and "client:<ip>"
    RateLimiter password_tries;  // the same keys
    ConsentTokens consent_tokens;
    /// Writes one line to the operator (standard output in the program).
    std::function<void(const std::string&)> announce;

    ServiceContext(ServiceConfig cfg, const Clock& c, SecretBox b, std::unique_ptr<Database> database,
                   std::function<void(const std::string&)> out)
        : config(std::move(cfg)),
          clock(c),
          box(std::move(b)),
          db(std::move(database)),
          accounts(*db, clock, box),
          approvals(*db, clock),
          keys(*db, clock, box),
          calls(*db),
          app_sessions(*db, clock),
          code_sends(clock),
          password_tries(clock),
          consent_tokens(clock),
          announce(std::move(out)) {}

    std::string gateway_base() const { return origin + "/v1"; }
};

}  // namespace vx
