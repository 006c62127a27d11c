/*
 * Parses one call from the page, hands it to the dispatcher and wraps the outcome in a JSON reply
 * that carries the call's id. Malformed calls are answered here and do not reach the dispatcher.
 */
#include "lib/window/page_bridge.hpp"

#include "lib/core/json_parse.hpp"

namespace corvane::window {

void PageBridge::handle(const std::string& text, std::function<void(std::string)> reply) {
    auto [call, too_deep] = parse_json(text);
    Json id = call.is_object() && call.contains("id") ? call["id"] : Json(nullptr);
    auto answer = [id, reply = std::move(reply)](bridge::CommandReply r) {
        Json message = {{"id", id}, {"ok", r.ok}, {"value", std::move(r.value)}};
        // Invalid UTF-8 in a value becomes U+FFFD; the default handler would throw and the page
        // would get no reply.
        reply(message.dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    // Refused whatever the command: the shallow part still names the call it answers.
    if (too_deep) return answer(bridge::failure_reply(fail(kMalformedCall, kJsonTooDeep)));
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) {
        return answer(bridge::failure_reply(fail(kMalformedCall, "malformed bridge call")));
    }
    std::string name = call["name"].get<std::string>();
    // Missing args count as an empty object.
    Json args = call.contains("args") ? call["args"] : Json::object();
    commands_.call(name, args, std::move(answer));
}

}  // namespace corvane::window
