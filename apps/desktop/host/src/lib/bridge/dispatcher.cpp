#include "lib/bridge/dispatcher.hpp"

#include <exception>

#include "lib/bridge/command_table.hpp"

namespace corvane::bridge {
namespace {

CommandReply failure(std::string text) { return {false, Json(std::move(text))}; }

CommandReply run_body(HostContext& ctx, const CommandSpec& spec, const DecodedArgs& args) {
    try {
        Result<Json> result = spec.body(ctx, args);
        if (!result) return failure(result.error());
        return {true, std::move(result).value()};
    } catch (const std::exception& e) {
        return failure(e.what());
    } catch (...) {
        return failure("unexpected failure");
    }
}

}  // namespace

CommandReply invoke_now(HostContext& ctx, const std::string& name, const Json& args) {
    const CommandSpec* spec = find_command(name);
    if (!spec) return failure(not_found_text(name));
    auto decoded = decode_args(*spec, args);
    if (!decoded) return failure(decoded.error());
    return run_body(ctx, *spec, *decoded);
}

Dispatcher::Dispatcher(HostContext& ctx, Poster post_reply)
    : ctx_(ctx), post_reply_(std::move(post_reply)), command_thread_([this] { command_loop(); }) {}

Dispatcher::~Dispatcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    command_thread_.join();
}

void Dispatcher::call(std::string name, Json args, ReplyFn reply) {
    auto deliver = [post = post_reply_, reply = std::move(reply)](CommandReply r) mutable {
        post([reply = std::move(reply), r = std::move(r)]() mutable { reply(std::move(r)); });
    };
    const CommandSpec* spec = find_command(name);
    if (!spec) return deliver(failure(not_found_text(name)));
    auto decoded = decode_args(*spec, args);
    if (!decoded) return deliver(failure(decoded.error()));

    auto task = [this, spec, args = std::move(decoded).value(), deliver]() mutable {
        deliver(run_body(ctx_, *spec, args));
    };
    if (spec->runs == Runs::Async) {
        // Not tied to the call: nothing cancels it and several may run at once.
        std::thread(std::move(task)).detach();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void Dispatcher::command_loop() {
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
