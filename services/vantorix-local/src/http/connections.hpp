#pragma once
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "http/context.hpp"

namespace vx {

/// Bodies the service takes: 1 MB, and more for model calls, which carry a whole conversation.
inline constexpr std::size_t kMaxBody = std::size_t{1} << 20;
inline constexpr std::size_t kMaxModelCallBody = std::size_t{32} << 20;

/// The largest body a request to `path` may carry.
std::size_t body_limit(std::string_view path);

/// Answers 413 before reading a body declared larger than its path's limit (and 411 for a body
/// of no stated length where the limit is the small one). True when it answered.
bool refuse_oversized_body(const httplib::Request& req, httplib::Response& res);

/// Workers made as connections need them, up to a cap: each connection holds one for its whole
/// life (a stream for minutes), so a fixed small pool is used up by a few slow clients.
class ElasticPool final : public httplib::TaskQueue {
public:
    explicit ElasticPool(std::size_t max_threads) : max_threads_(max_threads) {}
    ~ElasticPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override;
    /// Runs the jobs still queued, then joins every worker.
    void shutdown() override;

private:
    void work();

    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

/// An HTTP server whose connections must send each request within deadlines: the request line and
/// headers within `header_deadline` of their first byte, the whole request within
/// `request_deadline`, and no pause longer than the read timeout. A client past any of them is
/// disconnected, so trickling a byte at a time cannot hold a worker.
class GuardedServer final : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits) : limits_(limits) {}

    /// After binding: lets the kernel queue more than the library's 5 connections waiting to be
    /// accepted, which a burst of clients overflows into seconds of connect retries.
    void widen_backlog();

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
};

}  // namespace vx
