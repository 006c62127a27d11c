#pragma once
// Shared by the tests that run real turns: the local Vantorix service on a port of its own, and
// the engine's HTTP interface.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine_test_support.hpp"
#include "lib/core/json.hpp"
#include "lib/engine/engine_launch.hpp"
#include "platform/process.hpp"

namespace corvane::engine::testing {
using namespace std::chrono_literals;

inline const std::string kService = CORVANE_BINARY_DIR "/bin/vantorix-local";
inline const std::string kModel = "deepseek-v4-pro";

inline std::string encode_component(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

inline Json body_of(const httplib::Result& reply) {
    if (!reply) return Json();
    return Json::parse(reply->body, nullptr, false);
}

// The local service on a port of its own, signed in; stopped with the test.
class LocalService {
public:
    /// `request_log`: where the service writes each gateway request it answers, when set.
    explicit LocalService(const std::string& data, const std::string& request_log = "") {
        port_ = *pick_free_port();
        platform::SpawnOptions options;
        options.argv = {kService, "--port", std::to_string(port_), "--data", data};
        if (!request_log.empty()) options.argv.insert(options.argv.end(), {"--log-requests", request_log});
        options.die_with_host = true;
        child_ = std::move(platform::spawn(options)).value();
        data_ = data;
    }
    ~LocalService() {
        (void)child_->kill();
        (void)child_->wait();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(30, 0);
        return c;
    }
    inline bool wait_until_serving() {
        for (int i = 0; i < 600; ++i) {
            if (auto reply = client().Get("/api/config"); reply && reply->status == 200) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // Signs in by e-mail code and returns the account's gateway key.
    std::string gateway_key(const std::string& email) {
        auto c = client();
        c.Post("/api/auth/send-code", Json{{"email", email}, {"purpose", "login"}}.dump(), "application/json");
        const std::string code = read_file(data_ + "/codes/" + email).substr(0, 6);
        auto session =
            body_of(c.Post("/api/auth/login-code", Json{{"email", email}, {"code", code}}.dump(), "application/json"))
                .value("session", "");
        auto token = body_of(c.Get("/api/tm/token", {{"Authorization", "Bearer " + session}}));
        return token.is_object() ? token.value("token", "") : "";
    }

private:
    std::uint16_t port_ = 0;
    std::string data_;
    std::unique_ptr<ChildProcess> child_;
};

// The engine's HTTP interface on a running engine: Basic authentication, long reads.
inline httplib::Client engine_client(const std::string& url, const std::string& password) {
    httplib::Client c(url);
    c.set_basic_auth("opencode", password);
    c.set_connection_timeout(10, 0);
    c.set_read_timeout(240, 0);
    return c;
}

// A request that reaches the engine while it is still getting ready may never be answered:
// short tries until it answers, as the front end does.
inline bool wait_until_serving(const std::string& url, const std::string& password) {
    for (int i = 0; i < 120; ++i) {
        httplib::Client probe(url);
        probe.set_basic_auth("opencode", password);
        probe.set_read_timeout(5, 0);
        if (auto health = probe.Get("/global/health"); health && health->status == 200) return true;
        std::this_thread::sleep_for(250ms);
    }
    return false;
}

}  // namespace corvane::engine::testing
