#include "lib/net/http_client.hpp"

// httplib.h brings the system's sockets (BSD or Winsock) and starts Winsock where there is one.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "support/platform_expect.hpp"

namespace corvane::net {
namespace {

using namespace std::chrono_literals;

// A real loopback server on a free port, running on its own thread.
class LoopbackServer {
public:
    LoopbackServer() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LoopbackServer() {
        server.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
};

// A listener on 127.0.0.2 (outside the scope, and not the address the client is asked for) that
// only counts the connections it is offered and closes them at once.
class RecordingListener {
public:
    RecordingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F000002);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.2";
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                socket_t client = ::accept(fd_, nullptr, nullptr);
                if (client == INVALID_SOCKET || stopping_) break;
                ++connections_;
                httplib::detail::close_socket(client);
            }
        });
    }
    ~RecordingListener() {
        // Shutting the socket down ends a waiting accept on Linux; on Windows closing it does.
        stopping_ = true;
        ::shutdown(fd_, 2);  // SHUT_RDWR, SD_BOTH
        httplib::detail::close_socket(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.2:" + std::to_string(port_) + path; }
    int connections() const { return connections_; }

private:
    socket_t fd_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// Sets an environment variable for one test and restores the old value after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        corvane::testing::set_env(name, value.c_str());
    }
    ~ScopedEnv() { old_ ? corvane::testing::set_env(name_, old_->c_str()) : corvane::testing::unset_env(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

Result<HttpResponseHead> send(HttpClient& client, std::uint64_t id) {
    std::promise<Result<HttpResponseHead>> done;
    client.send(id, [&](Result<HttpResponseHead> head) { done.set_value(std::move(head)); });
    return done.get_future().get();
}

Result<BodyChunk> read(HttpClient& client, std::uint64_t id) {
    std::promise<Result<BodyChunk>> done;
    client.read(id, [&](Result<BodyChunk> chunk) { done.set_value(std::move(chunk)); });
    return done.get_future().get();
}

std::string read_all(HttpClient& client, std::uint64_t id) {
    std::string body;
    for (;;) {
        auto chunk = read(client, id);
        if (!chunk) return "error: " + chunk.error();
        if (chunk->end) return body;
        body += chunk->bytes;
    }
}

TEST(HttpClient, RefusesOutOfScopeUrlsAtOpen) {
    HttpClient client("https://vantorix.example");
    auto id = client.open({"GET", "https://example.org/", {}, {}});
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), "url not allowed on the configured scope: https://example.org/");
}

TEST(HttpClient, SendsMethodHeadersAndBodyAndReportsTheHead) {
    LoopbackServer loopback;
    loopback.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 201;
        res.set_header("X-Seen", req.get_header_value("X-Token"));
        res.set_content(req.body + "|" + req.get_header_value("Content-Type"), "text/plain");
    });
    HttpClient client("https://vantorix.example");
    // Large enough to live on the heap: a body copied into a temporary would be sent after it was freed.
    const std::string body = "{\"a\":\"" + std::string(64 * 1024, 'x') + "\"}";
    auto id =
        client.open({"POST", loopback.url("/echo"), {{"X-Token", "abc"}, {"Content-Type", "application/json"}}, body});
    ASSERT_TRUE(id) << id.error();
    auto head = send(client, *id);
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 201);
    EXPECT_EQ(head->status_text, "Created");
    EXPECT_EQ(head->url, loopback.url("/echo"));
    EXPECT_NE(std::find(head->headers.begin(), head->headers.end(), HttpHeader{"X-Seen", "abc"}), head->headers.end());
    EXPECT_EQ(read_all(client, head->body_id), body + "|application/json");
}

// Method and header names are tokens and values hold no line break: anything else would add
// lines of the page's choosing to the request.
TEST(HttpClient, RefusesMethodsAndHeadersThatWouldBreakTheRequest) {
    LoopbackServer loopback;
    std::atomic<int> requests{0};
    loopback.server.set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
        ++requests;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::string method_error = "无法发送请求：请求方法只能包含字母、数字和 !#$%&'*+-.^_`|~";
    const std::string name_error = "无法发送请求：请求头名称只能包含字母、数字和 !#$%&'*+-.^_`|~";
    const std::string value_error = "无法发送请求：请求头的值不能包含换行或空字符";
    struct Row {
        std::string method;
        std::vector<HttpHeader> headers;
        const std::string& error;
    };
    const Row rows[] = {
        {"SET pwn 1\r\nQUIT\r\nGET", {}, method_error},
        {"GET\n", {}, method_error},
        {"", {}, method_error},
        {"G(T", {}, method_error},
        {"GET", {{"X-A\r\nX-B", "1"}}, name_error},
        {"GET", {{"X A", "1"}}, name_error},
        {"GET", {{"", "1"}}, name_error},
        {"GET", {{"X-A", "1\r\nX-B: 2"}}, value_error},
        {"GET", {{"X-A", "1\n"}}, value_error},
        {"GET",
         {{"X-A", std::string("1\0"
                              "2",
                              3)}},
         value_error},
    };
    HttpClient client("https://vantorix.example");
    for (const Row& row : rows) {
        auto id = client.open({row.method, loopback.url("/"), row.headers, {}});
        ASSERT_FALSE(id.ok()) << row.method;
        EXPECT_EQ(id.error(), row.error) << row.method;
    }
    EXPECT_EQ(requests.load(), 0);
    // Every token character in a name and a value with blanks and tabs still go out as written.
    auto id = client.open({"PATCH", loopback.url("/"), {{"X-Tok!#$%&'*+-.^_`|~9", "a b\tc"}}, {}});
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_TRUE(send(client, *id).ok());
    EXPECT_EQ(requests.load(), 1);
}

TEST(HttpClient, StreamsTheBodyAsItArrives) {
    LoopbackServer loopback;
    std::promise<void> release;
    auto released = release.get_future().share();
    loopback.server.Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [released](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("first", 5);
                return true;
            }
            released.wait();
            sink.write("second", 6);
            sink.done();
            return true;
        });
    });
    HttpClient client("https://vantorix.example");
    auto id = client.open({"GET", loopback.url("/stream"), {}, {}});
    ASSERT_TRUE(id);
    auto head = send(client, *id);
    ASSERT_TRUE(head) << head.error();
    // The first piece arrives while the server still holds back the rest.
    auto first = read(client, head->body_id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, "first");
    release.set_value();
    EXPECT_EQ(read_all(client, head->body_id), "second");
}

TEST(HttpClient, FollowsRedirectsInsideTheScopeAndRefusesAHopOutside) {
    LoopbackServer loopback;
    loopback.server.Get("/final",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    loopback.server.Get("/hop",
                        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final", 302); });
    // The refused hop names a live listener, so a client that connected before checking would be seen.
    RecordingListener elsewhere;
    loopback.server.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(elsewhere.url("/steal"), 307);
    });
    HttpClient client("https://vantorix.example");

    auto inside = client.open({"GET", loopback.url("/hop"), {}, {}});
    auto head = send(client, *inside);
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->url, loopback.url("/final"));
    EXPECT_EQ(read_all(client, head->body_id), "ok");

    auto outside = client.open({"GET", loopback.url("/away"), {}, {}});
    auto refused = send(client, *outside);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "url not allowed on the configured scope: " + elsewhere.url("/steal"));
    EXPECT_EQ(elsewhere.connections(), 0);
}

// The page tells a refused connection from other failures by libcurl's own code; the text stays
// libcurl's, for the detail the page shows on demand.
TEST(HttpClient, AFailedTransferCarriesLibcurlsCodeByName) {
    int closed_port = 0;
    {
        LoopbackServer gone;
        closed_port = gone.port();
    }
    HttpClient client("https://vantorix.example");
    auto id = client.open({"GET", "http://127.0.0.1:" + std::to_string(closed_port) + "/", {}, {}});
    ASSERT_TRUE(id) << id.error();
    auto head = send(client, *id);
    ASSERT_FALSE(head);
    EXPECT_EQ(head.failure().code, "CURLE_COULDNT_CONNECT");
    EXPECT_NE(head.error().find("Couldn't connect to server"), std::string::npos) << head.error();

    auto outside = client.open({"GET", "https://example.org/", {}, {}});
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.failure().code, "URL_NOT_ALLOWED");
}

TEST(HttpClient, LoopbackNeverGoesThroughTheProxyOtherHostsDo) {
    LoopbackServer loopback;
    loopback.server.Get(
        "/engine", [](const httplib::Request&, httplib::Response& res) { res.set_content("direct", "text/plain"); });
    RecordingListener proxy;
    ScopedEnv http_proxy("http_proxy", proxy.url(""));
    ScopedEnv https_proxy("https_proxy", proxy.url(""));
    ScopedEnv no_proxy("no_proxy", "unrelated.example");
    HttpClient client("https://vantorix.example");

    auto numeric = send(client, *client.open({"GET", loopback.url("/engine"), {}, {}}));
    ASSERT_TRUE(numeric) << numeric.error();
    EXPECT_EQ(read_all(client, numeric->body_id), "direct");
    // "localhost" may resolve to ::1 first, where another process can hold the same port number:
    // only that it went direct is this test's business.
    auto named =
        send(client, *client.open({"GET", "http://localhost:" + std::to_string(loopback.port()) + "/engine", {}, {}}));
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(proxy.connections(), 0);

    // The service itself still honours the user's proxy (which here refuses everything).
    auto remote = send(client, *client.open({"GET", "https://vantorix.example/api", {}, {}}));
    EXPECT_FALSE(remote);
    EXPECT_GE(proxy.connections(), 1);
}

TEST(HttpClient, CancellingAnswersThePendingReadAndUnknownIdsFail) {
    LoopbackServer loopback;
    std::promise<void> cancelled;
    auto after_cancel = cancelled.get_future().share();
    std::promise<void> closed;
    loopback.server.Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream",
                                         [&, after_cancel](size_t offset, httplib::DataSink& sink) {
                                             if (offset == 0) return sink.write("x", 1);
                                             after_cancel.wait();
                                             // Writes start failing once the client has dropped the connection.
                                             for (int i = 0; i < 250 && sink.write("y", 1); ++i)
                                                 std::this_thread::sleep_for(20ms);
                                             closed.set_value();
                                             return false;
                                         });
    });
    HttpClient client("https://vantorix.example");
    auto id = client.open({"GET", loopback.url("/hang"), {}, {}});
    auto head = send(client, *id);
    ASSERT_TRUE(head);
    ASSERT_EQ(read(client, head->body_id)->bytes, "x");

    std::promise<Result<BodyChunk>> pending;
    client.read(head->body_id, [&](Result<BodyChunk> chunk) { pending.set_value(std::move(chunk)); });
    client.cancel_body(head->body_id);
    cancelled.set_value();
    auto answer = pending.get_future().get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "request cancelled");
    // The connection is dropped, so the server stops writing.
    EXPECT_EQ(closed.get_future().wait_for(10s), std::future_status::ready);

    EXPECT_EQ(read(client, head->body_id).error(), "invalid body id");
    EXPECT_EQ(send(client, 999).error(), "invalid request id");
}

TEST(HttpClient, ReportsConnectionFailures) {
    HttpClient client("https://vantorix.example");
    auto id = client.open({"GET", "http://127.0.0.1:1/", {}, {}});
    auto head = send(client, *id);
    ASSERT_FALSE(head);
    EXPECT_FALSE(head.error().empty());
}

}  // namespace
}  // namespace corvane::net
