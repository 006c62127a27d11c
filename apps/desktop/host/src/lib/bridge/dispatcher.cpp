#include "lib/bridge/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <future>
#include <memory>

namespace corvane::bridge {
namespace {

// The entry for a name, or the reply that a missing one gets.
Result<const CommandEntry*> lookup(const std::string& name, std::span<const CommandEntry> window_shell_table) {
    if (const CommandEntry* entry = find_command(name)) return entry;
    if (const CommandEntry* entry = find_command(name, window_shell_table)) return entry;
    if (is_window_shell_name(name)) return fail(kNotOffered, not_offered_text(name));
    return fail(kCommandNotFound, not_found_text(name));
}

Result<std::pair<const CommandEntry*, DecodedArgs>> prepare(const std::string& name, const Json& args,
                                                            std::span<const CommandEntry> window_shell_table) {
    CORVANE_TRY(const CommandEntry* entry, lookup(name, window_shell_table));
    CORVANE_TRY(DecodedArgs decoded, decode_args(*entry, args));
    return std::pair{entry, std::move(decoded)};
}

// Runs the body and calls `answer` exactly once, whether the body returns, replies (now or
// later) or throws.
void run_body(HostContext& ctx, const CommandEntry& entry, const DecodedArgs& args,
              std::function<void(CommandReply)> answer) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Reply reply = [answered, answer = std::move(answer)](Result<Json> result) {
        if (answered->exchange(true)) return;
        answer(result ? CommandReply{true, std::move(result).value()} : failure_reply(result.failure()));
    };
    try {
        if (const auto* body = std::get_if<ValueBody>(&entry.body)) {
            reply((*body)(ctx, args));
        } else {
            std::get<CallbackBody>(entry.body)(ctx, args, reply);
        }
    } catch (const std::exception& e) {
        reply(fail(kUnexpected, e.what()));
    } catch (...) {
        reply(fail(kUnexpected, "unexpected failure"));
    }
}

}  // namespace

CommandReply failure_reply(const Error& error) {
    Json value = {{"code", error.code}, {"message", error.message}};
    if (!error.detail.empty()) value["detail"] = error.detail;
    return {false, std::move(value)};
}

CommandReply invoke_now(HostContext& ctx, const std::string& name, const Json& args,
                        std::span<const CommandEntry> window_shell_table) {
    auto call = prepare(name, args, window_shell_table);
    if (!call) return failure_reply(call.failure());
    auto done = std::make_shared<std::promise<CommandReply>>();
    run_body(ctx, *call->first, call->second, [done](CommandReply r) { done->set_value(std::move(r)); });
    return done->get_future().get();
}

Dispatcher::Dispatcher(HostContext& ctx, Poster post_reply, std::span<const CommandEntry> window_shell_table)
    : ctx_(ctx), post_reply_(std::move(post_reply)), window_shell_table_(window_shell_table) {}

// Each queue runs what it holds before its thread ends.
Dispatcher::~Dispatcher() = default;

void Dispatcher::call(const std::string& name, const Json& args, ReplyFn reply) {
    // Every reply goes through the poster, whichever thread produced it.
    auto deliver = [post = post_reply_, reply = std::move(reply)](CommandReply r) {
        post([reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    };
    auto prepared = prepare(name, args, window_shell_table_);
    if (!prepared) return deliver(failure_reply(prepared.failure()));
    const CommandEntry* entry = prepared->first;
    DecodedArgs decoded = std::move(prepared->second);

    auto task = [&ctx = ctx_, entry, args = std::move(decoded), deliver]() { run_body(ctx, *entry, args, deliver); };
    switch (entry->runs) {
        case Runs::OnCaller:
            task();
            return;
        case Runs::Async:
            // Not tied to the call: nothing cancels it and several may run at once.
            std::thread(std::move(task)).detach();
            return;
        case Runs::Workspace:
            workspace_.push(std::move(task));
            return;
        case Runs::Sync:
            commands_.push(std::move(task));
            return;
    }
}

Dispatcher::SerialQueue::SerialQueue() : thread_([this] { loop(); }) {}

Dispatcher::SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Dispatcher::SerialQueue::push(Task task) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(task));
    }
    wake_.notify_one();
}

void Dispatcher::SerialQueue::loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

}  // namespace corvane::bridge
