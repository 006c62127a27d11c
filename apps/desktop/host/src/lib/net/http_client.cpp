/*
 * Carries out HTTP requests with libcurl, one detached worker thread per sent request, and keeps
 * each request and redirect within the permitted URLs. The calls go in order: open registers a
 * Transfer under an id, send starts its worker, and read takes the body piece by piece once the
 * head has arrived, until it reports the end or an error. The worker and the callers meet in the
 * Transfer, whose mutex guards the state they share. Callbacks may run on the worker thread or
 * directly inside the call that was given them.
 */
#include "lib/net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "lib/net/curl_codes.hpp"
#include "lib/net/curl_global.hpp"
#include "lib/net/loopback_proxy.hpp"
#include "lib/net/url.hpp"
#include "lib/net/url_scope.hpp"

namespace corvane::net {
namespace {

// Bytes a body may run ahead of the page's reads before the transfer waits.
constexpr std::size_t kMaxQueuedBytes = 1 << 20;

// Text of white space alone gives an empty string, which is how on_header recognises the line that
// ends the headers.
std::string trim(std::string_view text) {
    auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(start, end - start + 1));
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char, which bytes above 127 are
        // where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// Connections, DNS answers and TLS sessions are reused across requests.
struct HttpClient::Shared {
    // The workers' easy handles use this share from different threads, so the lock functions have
    // to be set. They are static and find their object through CURLSHOPT_USERDATA.
    explicit Shared(std::string origin) : service_origin(std::move(origin)), share(curl_share_init()) {
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    // Runs when the last owner lets go. Each Transfer holds a reference, so the share outlives the
    // HttpClient while workers still use it.
    ~Shared() { curl_share_cleanup(share); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        // One mutex per kind of shared data, so a DNS lookup does not wait for a thread that is
        // storing a TLS session.
        static_cast<Shared*>(self)->locks[data % kLocks].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Shared*>(self)->locks[data % kLocks].unlock();
    }

    // Drops only the map's reference; a worker or a caller holding the Transfer keeps it alive.
    // From then on the id counts as invalid.
    void forget(std::uint64_t id) {
        std::lock_guard lock(transfers_mutex);
        transfers.erase(id);
    }

    static constexpr int kLocks = CURL_LOCK_DATA_LAST;
    const std::string service_origin;
    std::mutex transfers_mutex;
    // Ids start at 1 and count up, so a late call with an old id cannot reach a newer request.
    std::uint64_t next_id = 1;
    // Each Transfer here points back to Shared, a cycle of ownership that ends only when the entry
    // is erased or the client's destructor empties the map.
    std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers;
    CURLSH* share;
    std::array<std::mutex, kLocks> locks;
};

// One request from open to its last chunk. `request`, `shared` and `id` are set before the worker
// starts and not changed after, so they are read without the mutex; the fields from `sent` to
// `read_waiter` need it.
struct HttpClient::Transfer {
    HttpRequest request;
    std::shared_ptr<Shared> shared;

    std::mutex mutex;
    std::condition_variable room;  // signalled when the page took bytes or the transfer was cancelled
    bool sent = false;
    bool cancelled = false;
    // Set by the worker under the lock together with `error`, so a read that sees it also sees the
    // final error.
    bool finished = false;
    std::optional<Error> error;
    std::optional<HttpResponseHead> head;
    HeadCallback head_waiter;
    std::string queued;
    ChunkCallback read_waiter;

    // Header state of the current hop, touched by the worker only.
    CURL* easy = nullptr;
    int hop_status = 0;
    std::string hop_status_text;
    std::vector<HttpHeader> hop_headers;
    std::optional<std::string> hop_location;
    // Filled by refuse. When it is not empty, run reports the scope refusal instead of libcurl's
    // code.
    std::string refused_url;

    static size_t on_header(char* data, size_t size, size_t count, void* self);
    static size_t on_body(char* data, size_t size, size_t count, void* self);
    static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int on_prerequest(void* self, char*, char*, int, int);

    // libcurl owns the string it returns, so it is copied. `easy` is set only while run is
    // working, which limits where this may be called.
    std::string effective_url() const {
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        return url ? url : "";
    }
    bool refuse(const std::string& url) {
        refused_url = url;
        return false;
    }
    // Records the URL as a side effect when it is out of scope, so the caller only has to abort
    // the transfer.
    bool allowed(const std::string& url) { return url_in_scope(url, shared->service_origin) || refuse(url); }

    // Publishes the head once; the callback runs outside the lock.
    void publish_head(std::unique_lock<std::mutex>& lock, std::uint64_t id) {
        if (head) return;
        // Stored before the callback runs, so a read made from inside that callback already finds
        // the head.
        head = HttpResponseHead{hop_status, hop_status_text, effective_url(), hop_headers, id};
        if (auto waiter = std::move(head_waiter)) {
            // A moved-from callable need not be empty, so it is cleared by hand to prevent a
            // second answer.
            head_waiter = nullptr;
            auto copy = *head;
            // The callback may call read or cancel_request, which take this same mutex. State may
            // have changed once the lock is back, so callers must test it again.
            lock.unlock();
            waiter(std::move(copy));
            lock.lock();
        }
    }
    std::uint64_t id = 0;
    void run();
};

// libcurl calls this once per header line. Returning anything but the line's length aborts the
// transfer.
size_t HttpClient::Transfer::on_header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (a redirect hop or an interim one) starts over.
        t->hop_headers.clear();
        t->hop_location.reset();
        t->hop_status_text.clear();
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        t->hop_status = static_cast<int>(code);
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12 and the text is "Not Found". A
        // line with nothing after the code leaves the text empty.
        auto first = line.find(' ');
        auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second != std::string_view::npos) t->hop_status_text = trim(line.substr(second + 1));
        return line.size();
    }
    if (trim(line).empty()) {
        // An interim response such as 103 is not the answer; the final status line follows and
        // resets the state.
        if (t->hop_status / 100 == 1) return line.size();
        // A redirect that will be followed is not published as the head. A 304 carries no
        // Location, so it falls through and is.
        if (t->hop_status / 100 == 3 && t->hop_location) {
            // Refuse the hop before curl connects to it.
            if (!t->allowed(resolve_url(t->effective_url(), *t->hop_location))) return 0;
            return line.size();
        }
        std::unique_lock lock(t->mutex);
        t->publish_head(lock, t->id);
        return line.size();
    }
    auto colon = line.find(':');
    // Lines without a colon and folded continuation lines are dropped.
    if (colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') return line.size();
    std::string name = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    if (iequals(name, "location")) t->hop_location = value;
    t->hop_headers.emplace_back(std::move(name), std::move(value));
    return line.size();
}

size_t HttpClient::Transfer::on_body(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t total = size * count;
    std::unique_lock lock(t->mutex);
    t->publish_head(lock, t->id);
    // Tested after publish_head, because that may have released the lock and the page may have
    // cancelled from its callback.
    if (t->cancelled) return 0;
    if (auto reader = std::move(t->read_waiter)) {
        t->read_waiter = nullptr;
        // The reader may ask for the next chunk from inside its callback, which needs this mutex.
        lock.unlock();
        reader(BodyChunk{std::string(data, total), false});
        return total;
    }
    // Blocking here stops libcurl from reading the socket, which slows the server down. The limit
    // is tested before appending, so the queue can pass it: 1,048,575 queued bytes plus a chunk of
    // 16,384 make 1,064,959.
    t->room.wait(lock, [&] { return t->cancelled || t->queued.size() < kMaxQueuedBytes; });
    if (t->cancelled) return 0;
    t->queued.append(data, total);
    return total;
}

// libcurl calls this regularly even when no data moves, so a cancellation is noticed while
// connecting or waiting for the server.
int HttpClient::Transfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(self);
    std::lock_guard lock(t->mutex);
    return t->cancelled ? 1 : 0;
}

// Backstop for every hop: the URL about to be requested must be in scope.
int HttpClient::Transfer::on_prerequest(void* self, char*, char*, int, int) {
    // Called when the connection is up but before the request is sent, so an abort here keeps the
    // request and its headers from going out.
    auto* t = static_cast<Transfer*>(self);
    return t->allowed(t->effective_url()) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// Body of the worker thread: sets up the handle, blocks in curl_easy_perform while the callbacks
// above run on this thread, then settles the outcome and answers whoever still waits.
void HttpClient::Transfer::run() {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    easy = handle.get();
    std::array<char, CURL_ERROR_SIZE> error_text{};
    curl_slist* header_list = nullptr;
    bool has_content_type = false;
    for (const auto& [name, value] : request.headers) {
        if (iequals(name, "content-type")) has_content_type = true;
        // "Name;" is curl's spelling of a header with an empty value.
        std::string line = name;
        line += value.empty() ? ";" : ": " + value;
        header_list = curl_slist_append(header_list, line.c_str());
    }
    // curl's defaults that a browser would not send.
    header_list = curl_slist_append(header_list, "Expect:");
    // A name with a bare colon removes a header libcurl adds itself. Without this, a body sent
    // with no type would be labelled application/x-www-form-urlencoded.
    if (!has_content_type) header_list = curl_slist_append(header_list, "Content-Type:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list, &curl_slist_free_all);

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_SHARE, shared->share);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    // Keeps libcurl from using signals for time-outs, which do not work reliably with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text.data());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Setting CURLOPT_NOPROXY replaces curl's own reading of no_proxy: the user's list is in it.
    const std::string no_proxy = no_proxy_with_loopback();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // No limit on the number of hops; each one still passes the scope checks.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, -1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // libcurl calls the progress function only when this is 0, and cancelling an idle transfer
    // depends on it.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::on_prerequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

    // A body given with GET or HEAD is not sent. For other methods the custom name replaces only
    // the word in the request line, and the body travels by libcurl's POST path.
    const std::string& method = request.method;
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // POST through curl's own path so a 303 turns it into a GET as browsers do.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        // Setting the post fields is also what makes libcurl choose POST, so a POST without a body
        // still needs them, with a size of 0.
        if (request.body || method == "POST") {
            // Both arms are lvalues, so `body` refers to storage that outlives the transfer.
            static const std::string kNoBody;
            const std::string& body = request.body ? *request.body : kNoBody;
            // The explicit size lets a body hold zero bytes; libcurl would otherwise measure it up
            // to the first one.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        }
    }

    CURLcode code = curl_easy_perform(easy);

    std::unique_lock lock(mutex);
    if (code == CURLE_OK) {
        publish_head(lock, id);
    } else if (!refused_url.empty()) {
        // A refusal and a cancellation both reach libcurl as callback failures, so these flags are
        // tested before its code is used.
        error = fail(kUrlNotAllowed, scope_refusal(refused_url));
    } else if (cancelled) {
        error = fail(kRequestCancelled, "request cancelled");
    } else {
        error = fail(curl_code_name(code), error_text[0] ? std::string(error_text.data()) : curl_easy_strerror(code));
    }
    finished = true;
    easy = nullptr;
    // Without a head, send has not been answered yet, and its callback gets the failure below. The
    // waiters are taken under the lock and called after it is released.
    HeadCallback head_to_fail = head ? nullptr : std::move(head_waiter);
    head_waiter = nullptr;
    ChunkCallback reader = std::move(read_waiter);
    read_waiter = nullptr;
    std::string rest = std::move(queued);
    queued.clear();
    auto failure = error;
    lock.unlock();

    if (head_to_fail) {
        // No head means there is no body to read, so the id ends with this answer.
        shared->forget(id);
        head_to_fail(failure ? *failure : fail("request failed"));
    }
    if (reader) {
        // With no bytes left, this is the last answer and the id is dropped. With bytes left, the
        // id has to stay, because the error or the end is reported by the next read.
        if (rest.empty()) shared->forget(id);
        if (!rest.empty()) {
            reader(BodyChunk{std::move(rest), false});
        } else if (failure) {
            reader(*failure);
        } else {
            reader(BodyChunk{{}, true});
        }
    } else if (!rest.empty()) {
        lock.lock();
        queued = std::move(rest);
    }
}

namespace {

// RFC 9110's token: the only characters a method or a header name may hold.
bool is_token(std::string_view text) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

// The method and headers go into the request as written: a line break in one would add lines of
// the page's choosing to it.
Result<void> check_request_line(const HttpRequest& request) {
    if (!is_token(request.method)) return fail("无法发送请求：请求方法只能包含字母、数字和 !#$%&'*+-.^_`|~");
    for (const auto& [name, value] : request.headers) {
        if (!is_token(name)) return fail("无法发送请求：请求头名称只能包含字母、数字和 !#$%&'*+-.^_`|~");
        // The length of 3 is given because a view made from the literal alone would stop at the
        // zero byte and not look for it.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return fail("无法发送请求：请求头的值不能包含换行或空字符");
        }
    }
    return {};
}

}  // namespace

HttpClient::HttpClient(std::string service_origin) {
    // Has to come before Shared is made, whose constructor already calls libcurl; hence the
    // assignment here instead of an initialiser.
    init_curl_once();
    shared_ = std::make_shared<Shared>(std::move(service_origin));
}

// Flags and wakes the workers but does not wait for them. They own what they use and end by
// themselves, so a callback still waiting can be called after the client is gone.
HttpClient::~HttpClient() {
    std::map<std::uint64_t, std::shared_ptr<Transfer>> open;
    {
        std::lock_guard lock(shared_->transfers_mutex);
        // Swapping empties the map, which breaks the ownership cycle, and means transfers_mutex is
        // not held while each transfer's own mutex is taken.
        open.swap(shared_->transfers);
    }
    for (auto& [id, transfer] : open) {
        std::lock_guard lock(transfer->mutex);
        transfer->cancelled = true;
        transfer->room.notify_all();
    }
}

// Checks and registers the request; nothing goes over the network until send is called with the
// id.
Result<std::uint64_t> HttpClient::open(HttpRequest request) {
    if (!url_in_scope(request.url, shared_->service_origin)) return fail(kUrlNotAllowed, scope_refusal(request.url));
    CORVANE_TRY_VOID(check_request_line(request));
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->shared = shared_;
    std::lock_guard lock(shared_->transfers_mutex);
    transfer->id = shared_->next_id++;
    shared_->transfers[transfer->id] = transfer;
    return transfer->id;
}

// Returns an owning pointer, so the transfer stays alive for the caller even if another thread
// forgets the id meanwhile.
std::shared_ptr<HttpClient::Transfer> HttpClient::find(std::uint64_t id) {
    std::lock_guard lock(shared_->transfers_mutex);
    auto it = shared_->transfers.find(id);
    return it == shared_->transfers.end() ? nullptr : it->second;
}

void HttpClient::send(std::uint64_t request_id, HeadCallback done) {
    auto transfer = find(request_id);
    if (!transfer) return done(fail("invalid request id"));
    {
        std::lock_guard lock(transfer->mutex);
        if (transfer->sent) return done(fail("request already sent"));
        // Tested and set under one lock, so two simultaneous calls start one worker.
        transfer->sent = true;
        transfer->head_waiter = std::move(done);
    }
    // The lambda holds the Transfer, which keeps it alive for run even after the id is forgotten.
    std::thread([transfer] { transfer->run(); }).detach();
}

// Answers at once when bytes are queued or the transfer has finished; otherwise it leaves the
// callback for the worker. One read may wait at a time.
void HttpClient::read(std::uint64_t body_id, ChunkCallback done) {
    auto transfer = find(body_id);
    if (!transfer) return done(fail("invalid body id"));
    std::unique_lock lock(transfer->mutex);
    if (!transfer->head) return done(fail("response not received yet"));
    if (transfer->read_waiter) return done(fail("body is already being read"));
    if (!transfer->queued.empty()) {
        // Hands over the whole queue as one chunk, then wakes a worker that is waiting for room in
        // on_body.
        BodyChunk chunk{std::move(transfer->queued), false};
        transfer->queued.clear();
        transfer->room.notify_all();
        lock.unlock();
        return done(std::move(chunk));
    }
    // Reached only with an empty queue, so queued bytes are delivered before an error or the end.
    if (transfer->finished) {
        auto error = transfer->error;
        // Released before forget, so transfers_mutex is not taken while this lock is held.
        lock.unlock();
        shared_->forget(body_id);
        if (error) return done(*error);
        return done(BodyChunk{{}, true});
    }
    transfer->read_waiter = std::move(done);
}

void HttpClient::cancel_request(std::uint64_t request_id) {
    auto transfer = find(request_id);
    // An id that has finished or was never given out is ignored.
    if (!transfer) return;
    shared_->forget(request_id);
    std::unique_lock lock(transfer->mutex);
    transfer->cancelled = true;
    // Wakes a worker blocked on a full queue, which would otherwise not see the flag.
    transfer->room.notify_all();
    // Waiters get their one answer now; the worker notices the flag and ends.
    HeadCallback head_waiter = std::move(transfer->head_waiter);
    transfer->head_waiter = nullptr;
    ChunkCallback reader = std::move(transfer->read_waiter);
    transfer->read_waiter = nullptr;
    lock.unlock();
    if (head_waiter) head_waiter(fail(kRequestCancelled, "request cancelled"));
    if (reader) reader(fail(kRequestCancelled, "request cancelled"));
}

// The head carries the request's id as the body's id, so both cancellations act on the same
// transfer.
void HttpClient::cancel_body(std::uint64_t body_id) { cancel_request(body_id); }

}  // namespace corvane::net
