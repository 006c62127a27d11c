/*
 * Talks to upstream model services over libcurl, either as one blocking GET of the model list or
 * as a streamed POST. For a stream, a worker thread runs the transfer and its callbacks put the
 * status, content type and body chunks into fields guarded by mutex_. The consumer calls
 * wait_status() first and then next_chunk() until it returns false, both sleeping on changed_.
 * cancel() sets a flag that the callbacks poll, which makes libcurl end the transfer.
 */
#include "upstream.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vx {

namespace {

void global_init() {
    // Global setup must happen once, before threads use libcurl, as it isn't thread-safe in every
    // libcurl build.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets a base ending in "/v1", "/v1/" or "/v1//" give the same "/v1/models" path.
std::string trim_slashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    // libcurl treats any other count as a write error and aborts the transfer.
    return size * count;
}

using CurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

UpstreamReply fetch_upstream_models(const std::string& base_url, const std::string& key) {
    global_init();
    UpstreamReply reply;
    CurlPtr curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return {0, {}, "curl unavailable"};
    HeaderList headers(curl_slist_append(nullptr, ("Authorization: Bearer " + key).c_str()), curl_slist_free_all);
    // release() hands the list to the append call, which returns its head for the pointer to own
    // again. libcurl doesn't copy the list, so it has to live until the transfer is over.
    headers.reset(curl_slist_append(headers.release(), "Accept: application/json"));
    const std::string url = trim_slashes(base_url) + "/models";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    // Limits the whole transfer to 15 seconds, connecting included.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode rc = curl_easy_perform(curl.get());
    // Only transport failures come here, leaving status 0 and possibly part of a body. An HTTP
    // error such as 401 counts as a completed transfer and is returned as a status with no error
    // text.
    if (rc != CURLE_OK) {
        reply.error = curl_easy_strerror(rc);
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    return reply;
}

UpstreamStream::UpstreamStream(std::string url, std::string key, std::string body)
    : url_(std::move(url)), key_(std::move(key)), body_(std::move(body)) {
    global_init();
    // The worker uses this object's members, so it starts only after they are initialized.
    worker_ = std::thread([this] { run(); });
}

UpstreamStream::~UpstreamStream() {
    // Joining without cancelling would wait for the upstream to finish. Even so, it can block
    // until libcurl next calls one of the callbacks.
    cancel();
    if (worker_.joinable()) worker_.join();
}

void UpstreamStream::cancel() {
    std::lock_guard guard(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

int UpstreamStream::wait_status(std::string& content_type, std::string& error) {
    std::unique_lock guard(mutex_);
    // Cancelling alone doesn't end this wait; it ends when the worker stops and sets finished_. A
    // result of 0 means no final headers came, and the error is empty if the cause was a cancel.
    changed_.wait(guard, [&] { return headers_done_ || finished_; });
    content_type = content_type_;
    error = error_;
    return headers_done_ ? status_ : 0;
}

bool UpstreamStream::next_chunk(std::string& chunk) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return !chunks_.empty() || finished_ || cancelled_; });
    // Chunks queued before a cancel or the end are still handed out; false comes only once the
    // queue is empty.
    if (chunks_.empty()) return false;
    chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
}

std::size_t UpstreamStream::on_header(char* data, std::size_t size, std::size_t count, void* raw) {
    auto* self = static_cast<UpstreamStream*>(raw);
    std::string line(data, size * count);
    std::lock_guard guard(self->mutex_);
    // The prefix is 13 characters long, so "Content-Type: text/event-stream" is stored as
    // "text/event-stream" after the space and line ending are trimmed.
    if (line.size() > 13 && (line.rfind("Content-Type:", 0) == 0 || line.rfind("content-type:", 0) == 0)) {
        auto value = line.substr(13);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        self->content_type_ = value;
    }
    // An empty line closes a header block, so the content type is already stored when
    // wait_status() wakes.
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(self->handle_), CURLINFO_RESPONSE_CODE, &status);
        // Skip interim 1xx header blocks.
        if (status >= 200) {
            self->status_ = static_cast<int>(status);
            self->headers_done_ = true;
            self->changed_.notify_all();
        }
    }
    return size * count;
}

std::size_t UpstreamStream::on_body(char* data, std::size_t size, std::size_t count, void* raw) {
    auto* self = static_cast<UpstreamStream*>(raw);
    std::lock_guard guard(self->mutex_);
    // Returning 0 for a non-empty block makes libcurl stop with a write error.
    if (self->cancelled_) return 0;
    self->chunks_.emplace_back(data, size * count);
    self->changed_.notify_all();
    return size * count;
}

bool UpstreamStream::cancelled() {
    std::lock_guard guard(mutex_);
    return cancelled_;
}

namespace {
// libcurl also calls this while no data arrives, so a cancel takes effect on a silent connection
// where on_body() would not run. A nonzero result aborts the transfer.
int abort_when_cancelled(void* raw, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<UpstreamStream*>(raw)->cancelled() ? 1 : 0;
}
}  // namespace

void UpstreamStream::run() {
    CurlPtr curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        std::lock_guard guard(mutex_);
        error_ = "curl unavailable";
        finished_ = true;
        changed_.notify_all();
        return;
    }
    handle_ = curl.get();
    HeaderList headers(curl_slist_append(nullptr, ("Authorization: Bearer " + key_).c_str()), curl_slist_free_all);
    headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
    // A header name without a value removes the header. Otherwise libcurl may announce a larger
    // body with "Expect: 100-continue" and wait for a reply before sending it.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps only the pointer, so body_ must stay unchanged during the transfer. The
    // explicit size keeps it from measuring the body up to the first zero byte.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, this);
    // Progress calls are off by default, and without them abort_when_cancelled() would never run.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, abort_when_cancelled);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, this);
    // Limits connecting only, so a long answer isn't cut off by a total time limit.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // mutex_ must not be held here, because the callbacks lock it on this same thread.
    const CURLcode rc = curl_easy_perform(curl.get());
    std::lock_guard guard(mutex_);
    // Reads the flag directly, as cancelled() would lock mutex_ a second time. After a cancel the
    // failure code is just the requested abort, so it isn't reported as an error.
    if (rc != CURLE_OK && !cancelled_) error_ = curl_easy_strerror(rc);
    finished_ = true;
    changed_.notify_all();
}

}  // namespace vx
