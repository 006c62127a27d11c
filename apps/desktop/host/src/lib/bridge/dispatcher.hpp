#pragma once
// Runs front-end calls: looks the name up in the host's table, then the window shell's, decodes,
// starts the body where its entry says, and delivers exactly one reply per call through the
// given poster (the UI thread in the app, the caller's thread in tests).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "lib/bridge/command_table.hpp"
#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"

namespace corvane::bridge {

struct CommandReply {
    bool ok = false;
    /// The result, or on failure the error as {code, message} and its detail when it has one.
    Json value;
};

/// The reply to a failed call.
CommandReply failure_reply(const Error& error);

/// Runs one call to completion on the calling thread, whatever its entry says, and waits for a
/// body that replies later.
CommandReply invoke_now(HostContext& ctx, const std::string& name, const Json& args,
                        std::span<const CommandEntry> window_shell_table = {});

class Dispatcher {
public:
    using Task = std::function<void()>;
    using Poster = std::function<void(Task)>;
    using ReplyFn = std::function<void(CommandReply)>;

    /// `window_shell_table` must outlive the dispatcher.
    Dispatcher(HostContext& ctx, Poster post_reply, std::span<const CommandEntry> window_shell_table = {});
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void call(const std::string& name, const Json& args, ReplyFn reply);

private:
    /// Runs its tasks one at a time on a thread of its own, in arrival order; destruction runs
    /// what was queued and waits for it.
    class SerialQueue {
    public:
        SerialQueue();
        ~SerialQueue();
        SerialQueue(const SerialQueue&) = delete;
        SerialQueue& operator=(const SerialQueue&) = delete;
        void push(Task task);

    private:
        void loop();
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<Task> queue_;
        bool stopping_ = false;
        std::thread thread_;
    };

    HostContext& ctx_;
    Poster post_reply_;
    std::span<const CommandEntry> window_shell_table_;
    SerialQueue commands_;
    SerialQueue workspace_;
};

}  // namespace corvane::bridge
