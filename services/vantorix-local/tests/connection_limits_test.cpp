// Large bodies and slow clients: what any local program can send to the service's port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "service_fixture.hpp"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

/// A raw loopback connection to the service, for requests no well-behaved client sends.
class RawConnection {
public:
    explicit RawConnection(const std::string& origin) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(origin.substr(origin.rfind(':') + 1))));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        // Reads below wait at most this long: a connection the service never closes fails the test.
        timeval wait{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    /// Everything the service writes until it closes the connection; `closed` says whether it did.
    std::string read_until_closed(bool& closed) {
        std::string out;
        char buf[4096];
        for (;;) {
            const auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                out.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            closed = n == 0 || errno == ECONNRESET;
            return out;
        }
    }
    /// The first reply's head, read up to its blank line.
    std::string read_head() {
        std::string out;
        char c;
        while (out.find("\r\n\r\n") == std::string::npos && ::recv(fd_, &c, 1, 0) == 1) out.push_back(c);
        return out;
    }

private:
    int fd_ = -1;
};

/// A model call whose system prompt is `bytes` long.
json chat_with(std::size_t bytes) {
    return {{"model", "deepseek-v4-pro"},
            {"messages", json::array({{{"role", "system"}, {"content", std::string(bytes, 'x')}},
                                      {{"role", "user"}, {"content", "say:\nhi"}}})}};
}

TEST(ConnectionLimits, BodiesPastTheirEndpointsLimitGet413) {
    RunningService svc;
    auto c = svc.client();
    const auto key = svc.gateway_key(svc.sign_in("big@x.io"));
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        int status;
    };
    const std::string login_over = json{{"email", "a@x.io"}, {"password", std::string(1 << 20, 'p')}}.dump();
    const Case cases[] = {
        {"sign-in just under 1 MB", "/api/auth/login",
         json{{"email", "a@x.io"}, {"password", std::string((1 << 20) - 64, 'p')}}.dump(), 401},
        {"sign-in over 1 MB", "/api/auth/login", login_over, 413},
        {"device start over 1 MB", "/api/app/device/start", login_over, 413},
        {"model call of 8 MB", "/v1/chat/completions", chat_with(8 << 20).dump(), 200},
        {"model call over 32 MB", "/v1/chat/completions", chat_with(32 << 20).dump(), 413},
    };
    for (const auto& [what, path, body, status] : cases) {
        auto reply = c.Post(path, bearer(key), body, "application/json");
        ASSERT_TRUE(reply) << what << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, status) << what;
        if (status == 413) {
            EXPECT_EQ(body_of(reply)["error"], "body_too_large") << what;
        }
    }
    // The refused bodies were read past, not kept, and the service still serves.
    EXPECT_EQ(c.Get("/api/config")->status, 200);
}

TEST(ConnectionLimits, AnnouncedHugeBodyIsRefusedBeforeItArrives) {
    RunningService svc;
    RawConnection raw(svc.origin());
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(
        raw.send("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 "Content-Length: 300000000\r\n\r\n{"));
    EXPECT_TRUE(raw.read_head().starts_with("HTTP/1.1 413 ")) << "no 413 before the body";

    // A body of no stated length is refused where the limit is 1 MB.
    RawConnection chunked(svc.origin());
    ASSERT_TRUE(chunked.send("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n"));
    EXPECT_TRUE(chunked.read_head().starts_with("HTTP/1.1 411 "));
}

TEST(ConnectionLimits, TricklingClientsAreCutOffAndDoNotStarveOthers) {
    ServiceConfig cfg;
    cfg.limits.header_deadline = 1500ms;
    cfg.limits.request_deadline = 3s;
    RunningService svc(cfg);

    // More trickling connections than the service used to have workers: half never finish their
    // headers, half never finish a declared body. One byte each every 200 ms, well inside the
    // read timeout.
    constexpr int kTricklers = 60;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kTricklers; ++i) {
        slow.push_back(std::make_unique<RawConnection>(svc.origin()));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send(i % 2 ? "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 4000\r\n\r\n"
                                            : "GET / HTTP/1.1\r\nHost: x\r\n"));
    }
    std::jthread trickle([&](std::stop_token stop) {
        for (int round = 0; round < 50 && !stop.stop_requested(); ++round) {
            for (auto& s : slow) s->send(round % 2 ? "a" : "b");
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(300ms);
    httplib::Client c(svc.origin());
    c.set_connection_timeout(5s);
    c.set_read_timeout(5s);
    for (int i = 0; i < 3; ++i) {
        auto reply = c.Get("/api/config");
        ASSERT_TRUE(reply) << "a normal request waited behind trickling clients: " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, 200);
    }

    // Each trickler is closed once its deadline passes, though it keeps sending.
    int closed_count = 0;
    for (auto& s : slow) {
        bool closed = false;
        s->read_until_closed(closed);
        closed_count += closed ? 1 : 0;
    }
    EXPECT_EQ(closed_count, kTricklers);
}

}  // namespace
}  // namespace vx::test
