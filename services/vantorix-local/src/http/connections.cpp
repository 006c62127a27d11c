#include "http/connections.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>

#include "http/replies.hpp"

namespace vx {

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// What the connection should do once the current reply is written. Set by a handler, which runs
/// on the connection's own thread.
struct AfterReply {
    std::uint64_t skip = 0;  // body bytes left unread that come before the next request
    bool close = false;
};
thread_local AfterReply* t_after_reply = nullptr;

milliseconds to_ms(time_t sec, time_t usec) { return milliseconds(sec * 1000 + usec / 1000); }

void address_of(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    auto* any = reinterpret_cast<sockaddr*>(&addr);
    if ((peer ? ::getpeername(sock, any, &len) : ::getsockname(sock, any, &len)) != 0) return;
    char host[NI_MAXHOST];
    if (::getnameinfo(any, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0) ip = host;
    if (addr.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
}

/// A connection's socket whose reads stop at the current request's deadlines.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int sock, const ConnectionLimits& limits, milliseconds read_timeout, milliseconds write_timeout)
        : sock_(sock), limits_(limits), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

    bool is_readable() const override { return off_ < len_ || wait(POLLIN, read_wait()); }
    bool is_writable() const override { return wait(POLLOUT, write_timeout_); }

    ssize_t read(char* ptr, size_t size) override {
        if (off_ == len_) {
            const milliseconds left = read_wait();
            if (left <= milliseconds(0) || !wait(POLLIN, left)) {
                timed_out_ = true;
                return -1;
            }
            ssize_t n;
            do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            off_ = 0;
            len_ = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, len_ - off_);
        std::memcpy(ptr, buffer_ + off_, n);
        off_ += n;
        if (!headers_done_) track_headers(ptr, n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

    /// Starts the clock of the next request.
    void begin_request() {
        started_ = Steady::now();
        headers_done_ = false;
        matched_ = 0;
    }
    bool has_buffered() const { return off_ < len_; }
    /// A read ran into a deadline or the read timeout: the connection is done.
    bool timed_out() const { return timed_out_; }

    /// Reads past `bytes` of the current request without keeping them.
    bool discard(std::uint64_t bytes) {
        char scratch[sizeof buffer_];
        while (bytes > 0) {
            const auto n = read(scratch, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof scratch)));
            if (n <= 0) return false;
            bytes -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    /// How long the next read may wait: the read timeout, or less when a deadline comes first.
    milliseconds read_wait() const {
        const auto budget =
            headers_done_ ? limits_.request_deadline : std::min(limits_.header_deadline, limits_.request_deadline);
        const auto left = std::chrono::duration_cast<milliseconds>(started_ + budget - Steady::now());
        return std::min(left, read_timeout_);
    }

    bool wait(short events, milliseconds timeout) const {
        if (timeout <= milliseconds(0)) return false;
        pollfd p{sock_, events, 0};
        int r;
        do r = ::poll(&p, 1, static_cast<int>(timeout.count()));
        while (r < 0 && errno == EINTR);
        return r > 0;
    }

    /// Headers end at the first blank line, CR LF CR LF.
    void track_headers(const char* data, std::size_t n) {
        static constexpr char kEnd[] = "\r\n\r\n";
        for (std::size_t i = 0; i < n && !headers_done_; ++i) {
            matched_ = data[i] == kEnd[matched_] ? matched_ + 1 : (data[i] == '\r' ? 1 : 0);
            headers_done_ = matched_ == 4;
        }
    }

    const int sock_;
    const ConnectionLimits& limits_;
    const milliseconds read_timeout_;
    const milliseconds write_timeout_;
    Steady::time_point started_ = Steady::now();
    bool headers_done_ = false;
    int matched_ = 0;
    bool timed_out_ = false;
    char buffer_[16 * 1024];
    std::size_t off_ = 0;
    std::size_t len_ = 0;
};

}  // namespace

std::size_t body_limit(std::string_view path) { return path.starts_with("/v1/") ? kMaxModelCallBody : kMaxBody; }

bool refuse_oversized_body(const httplib::Request& req, httplib::Response& res) {
    const std::size_t limit = body_limit(req.path);
    const std::string limit_text = std::to_string(limit >> 20) + " MB";
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        std::uint64_t length = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (ec == std::errc::result_out_of_range)
            length = std::numeric_limits<std::uint64_t>::max();
        else if (ec != std::errc() || ptr != text.data() + text.size())
            return false;
        if (length <= limit) return false;
        send_error(res, 413, "body_too_large", "请求内容超过 " + limit_text + " 的上限");
        // Read past the body after the reply, so a client that sends it all still gets the answer.
        if (t_after_reply) t_after_reply->skip = length;
        return true;
    }
    // A body of no stated length could only be measured by reading it.
    if (limit < kMaxModelCallBody && ::strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0) {
        send_error(res, 411, "length_required", "请求须带 Content-Length（上限 " + limit_text + "）");
        if (t_after_reply) t_after_reply->close = true;
        return true;
    }
    return false;
}

void ElasticPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
    }
    ready_.notify_one();
}

void ElasticPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

void ElasticPool::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (auto& t : threads) t.join();
}

void GuardedServer::widen_backlog() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, limits_, to_ms(read_timeout_sec_, read_timeout_usec_),
                          to_ms(write_timeout_sec_, write_timeout_usec_));
    // Between requests a connection may idle for the keep-alive timeout; the server's stop ends it sooner.
    const auto wait_for_request = [&] {
        if (stream.has_buffered()) return true;
        const auto until = Steady::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (svr_sock_ != INVALID_SOCKET && Steady::now() < until) {
            pollfd p{sock, POLLIN, 0};
            const int r = ::poll(&p, 1, 100);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        return false;
    };
    bool ok = false;
    for (std::size_t left = keep_alive_max_count_; left > 0 && wait_for_request(); --left) {
        stream.begin_request();
        AfterReply after;
        t_after_reply = &after;
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        t_after_reply = nullptr;
        // Closing on unread bytes would reset the connection and could lose the reply: read past them first.
        if (ok && after.skip > 0 && !stream.discard(after.skip)) break;
        if (!ok || closed || after.close || stream.timed_out()) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace vx
