#pragma once
// The HTTP client service the page drives over the bridge in five steps: open a request, send
// it, read the body chunk by chunk as it arrives, cancel the request, cancel the body. Every
// request runs on a worker thread of its own; results come back through callbacks that run on
// that worker (or on the caller's thread when already known). No redirect limit, time-out or
// proxy of our own; every redirect hop must stay inside the URL scope.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/result.hpp"

namespace corvane::net {

using HttpHeader = std::pair<std::string, std::string>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;
};

struct HttpResponseHead {
    int status = 0;
    std::string status_text;
    /// The URL after redirects.
    std::string url;
    std::vector<HttpHeader> headers;
    std::uint64_t body_id = 0;
};

struct BodyChunk {
    std::string bytes;
    /// True once the body has ended; the bytes are then empty.
    bool end = false;
};

/// The code of a transfer the page cancelled. A transfer libcurl failed carries libcurl's own
/// code by its name ("CURLE_COULDNT_CONNECT"), its text beside it.
inline constexpr const char* kRequestCancelled = "REQUEST_CANCELLED";

class HttpClient {
public:
    using HeadCallback = std::function<void(Result<HttpResponseHead>)>;
    using ChunkCallback = std::function<void(Result<BodyChunk>)>;

    explicit HttpClient(std::string service_origin);
    /// Cancels every open request; workers end on their own.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Checks the URL against the scope and records the request; nothing is sent yet.
    Result<std::uint64_t> open(HttpRequest request);
    /// Sends the request; `done` gets the final response's head once its headers arrived.
    void send(std::uint64_t request_id, HeadCallback done);
    /// Next piece of the body: everything received since the last read, or the end.
    void read(std::uint64_t body_id, ChunkCallback done);
    void cancel_request(std::uint64_t request_id);
    void cancel_body(std::uint64_t body_id);

    struct Transfer;
    struct Shared;

private:
    std::shared_ptr<Transfer> find(std::uint64_t id);

    std::shared_ptr<Shared> shared_;
};

}  // namespace corvane::net
