#pragma once
// Runs front-end calls: decoding, then the body on the command thread (one at a time, in
// arrival order) or on a worker of its own, and exactly one reply per call, delivered through
// the given poster (the UI thread in the app, the caller's thread in tests).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"

namespace corvane::bridge {

struct CommandReply {
    bool ok = false;
    /// The result, or on failure the error text as a JSON string.
    Json value;
};

/// Runs one call to completion on the calling thread, async commands included.
CommandReply invoke_now(HostContext& ctx, const std::string& name, const Json& args);

class Dispatcher {
public:
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;
    using ReplyFn = std::function<void(CommandReply)>;

    Dispatcher(HostContext& ctx, Poster post_reply);
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void call(std::string name, Json args, ReplyFn reply);

private:
    void command_loop();

    HostContext& ctx_;
    Poster post_reply_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::thread command_thread_;
};

}  // namespace corvane::bridge
