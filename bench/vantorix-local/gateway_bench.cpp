// Prints figures for the local gateway: streaming speed, time to first token, call rate and
// the cost of a usage summary over many recorded calls. No thresholds: read the numbers.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "http/service.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

json request(const std::string& prompt, bool stream) {
    return {{"model", "deepseek-v4-pro"},
            {"stream", stream},
            {"messages", json::array({{{"role", "user"}, {"content", prompt}}})}};
}

}  // namespace

int main() {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("vx-bench-" + std::to_string(rd()));
    vx::ServiceConfig config;
    config.data_dir = dir;
    config.port = 0;
    vx::SystemClock clock;
    std::string error;
    auto service = vx::Service::create(
        config, clock, [](const std::string&) {}, &error);
    if (!service || !service->bind(&error)) {
        std::fprintf(stderr, "cannot start: %s\n", error.c_str());
        return 1;
    }
    std::thread server([&] { service->run(); });
    auto& ctx = service->context();
    const auto user = ctx.accounts.find_or_create("bench@x.io");
    const std::string key = ctx.accounts.gateway_key(user.id);
    const std::string session = ctx.accounts.open_session(user.id);
    const httplib::Headers auth = {{"Authorization", "Bearer " + key}};

    {  // one long stream
        httplib::Client c(service->origin());
        c.set_read_timeout(120, 0);
        httplib::Request req;
        req.method = "POST";
        req.path = "/v1/chat/completions";
        req.headers = auth;
        req.set_header("Content-Type", "application/json");
        req.body = request("long: 20000", true).dump();
        double first_ms = -1;
        std::size_t bytes = 0;
        const auto start = Clock::now();
        req.content_receiver = [&](const char*, std::size_t n, std::uint64_t, std::uint64_t) {
            if (first_ms < 0) first_ms = ms_since(start);
            bytes += n;
            return true;
        };
        c.send(req);
        const double total = ms_since(start);
        std::printf("stream of 20000 words: first bytes %.1f ms, whole %.1f ms, %.0f words/s, %.1f MB/s\n", first_ms,
                    total, 20000 / (total / 1000), static_cast<double>(bytes) / 1e6 / (total / 1000));
        std::printf("BENCH\tlocal service: 20000-word stream, whole\t%.1f\t\tms\n", total);
    }

    {  // many small calls from 4 clients
        constexpr int kClients = 4, kCalls = 250;
        const auto start = Clock::now();
        std::vector<std::thread> clients;
        std::vector<double> worst(kClients, 0);
        for (int t = 0; t < kClients; ++t)
            clients.emplace_back([&, t] {
                httplib::Client c(service->origin());
                const std::string body = request("hello " + std::to_string(t), false).dump();
                for (int i = 0; i < kCalls; ++i) {
                    const auto one = Clock::now();
                    c.Post("/v1/chat/completions", auth, body, "application/json");
                    worst[t] = std::max(worst[t], ms_since(one));
                }
            });
        for (auto& t : clients) t.join();
        const double total = ms_since(start);
        std::printf("%d small calls on %d clients: %.0f calls/s, slowest %.1f ms\n", kClients * kCalls, kClients,
                    kClients * kCalls / (total / 1000), *std::max_element(worst.begin(), worst.end()));
        std::printf("BENCH\tlocal service: small calls\t%.0f\t\tcalls/s\n", kClients * kCalls / (total / 1000));
    }

    {  // summary and market over many recorded calls
        constexpr int kRecorded = 50000;
        const auto now = clock.now_ms();
        for (int i = 0; i < kRecorded; ++i)
            ctx.calls.record({user.id, i % 3 ? "deepseek-v4-pro" : "gpt-5.2", "local", now - i * 30000LL, 1200, 400,
                              300, 20, 900, 800, 120, i % 50 ? 200 : 500});
        httplib::Client c(service->origin());
        auto start = Clock::now();
        c.Get("/api/tm/usage/summary?hours=720", {{"Authorization", "Bearer " + session}});
        std::printf("usage summary over %d calls: %.1f ms\n", kRecorded + 1000, ms_since(start));
        start = Clock::now();
        c.Get("/api/market/index/ranking?scope=day&limit=8&offset=0&interval=15m");
        std::printf("market ranking over the same calls: %.1f ms\n", ms_since(start));
    }

    service->stop();
    server.join();
    std::filesystem::remove_all(dir);
    return 0;
}
