#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace vx {

struct UpstreamReply {
    int status = 0;  // 0: no reply arrived
    std::string body;
    std::string error;
};

/// GET `{base_url}/models` with the provider key, as a key check.
UpstreamReply fetch_upstream_models(const std::string& base_url, const std::string& key);

/// One POST to an upstream gateway whose reply body is handed on chunk by chunk as it arrives.
class UpstreamStream {
public:
    UpstreamStream(std::string url, std::string key, std::string body);
    ~UpstreamStream();
    UpstreamStream(const UpstreamStream&) = delete;
    UpstreamStream& operator=(const UpstreamStream&) = delete;

    /// Waits for the reply's status line and headers; status 0 with `error` set when none came.
    int wait_status(std::string& content_type, std::string& error);
    /// Waits for the next piece of the body; false once the body has ended.
    bool next_chunk(std::string& chunk);
    /// Stops the transfer (the downstream client went away).
    void cancel();
    bool cancelled();

private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    void run();

    std::string url_, key_, body_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;
    bool headers_done_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    int status_ = 0;
    std::string content_type_;
    std::string error_;
    void* handle_ = nullptr;
    std::thread worker_;
};

}  // namespace vx
