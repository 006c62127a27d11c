/*
 * Answers the page's shell calls: call picks the operation by name, checks its JSON arguments and
 * hands each result, good or bad, to one delivery function that goes through the poster. An HTTP
 * exchange runs in steps tied together by ids: open returns a request id, send takes it and
 * returns the response head with a second id for the body, and read is repeated with that second
 * id until a chunk is marked as the last.
 */
#include "lib/shell/shell_operations.hpp"

#include <memory>
#include <utility>

#include "lib/shell/app_identity.hpp"
#include "lib/shell/base64.hpp"

namespace corvane::shell {
namespace {

using bridge::CommandReply;

CommandReply failure(std::string text) { return {false, Json(std::move(text))}; }
CommandReply success(Json value) { return {true, std::move(value)}; }

std::string invalid(const std::string& name, const char* key, const std::string& reason) {
    return "invalid args `" + std::string(key) + "` for command `" + name + "`: " + reason;
}

// Typed member access with the bridge's decoding texts.
Result<const Json*> member(const std::string& name, const Json& args, const char* key) {
    // For a missing rid in shell:http_read the text becomes: invalid args `rid` for command
    // `shell:http_read`: command shell:http_read missing required key rid. Arguments that are not
    // an object get the same answer.
    if (!args.is_object() || !args.contains(key)) {
        return fail(invalid(name, key, "command " + name + " missing required key " + key));
    }
    // Points into args, so it is valid only while args lives; the typed readers below copy the
    // value out.
    return &args.at(key);
}

Result<std::string> string_arg(const std::string& name, const Json& args, const char* key) {
    const Json* value = CORVANE_TRY(member(name, args, key));
    if (!value->is_string()) return fail(invalid(name, key, "expected a string"));
    return value->get<std::string>();
}

Result<std::uint64_t> id_arg(const std::string& name, const Json& args, const char* key) {
    const Json* value = CORVANE_TRY(member(name, args, key));
    // The JSON parser keeps 7 as an unsigned number but -1 as signed and 7.0 as floating, so the
    // last two are refused.
    if (!value->is_number_unsigned()) return fail(invalid(name, key, "expected an id"));
    return value->get<std::uint64_t>();
}

Result<std::vector<net::HttpHeader>> headers_arg(const std::string& name, const Json& args, const char* key) {
    const Json* value = CORVANE_TRY(member(name, args, key));
    std::vector<net::HttpHeader> headers;
    if (!value->is_array()) return fail(invalid(name, key, "expected a list of name and value pairs"));
    for (const Json& pair : *value) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            return fail(invalid(name, key, "expected a list of name and value pairs"));
        }
        headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return headers;
}

Json headers_json(const std::vector<net::HttpHeader>& headers) {
    Json list = Json::array();
    // A list of pairs, unlike an object, keeps repeated header names as separate entries.
    for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
    return list;
}

}  // namespace

std::string acl_refusal(const std::string& name) { return "Command " + name + " not allowed by ACL"; }

ShellOperations::ShellOperations(net::HttpClient& http, Poster post) : http_(http), post_(std::move(post)) {}

void ShellOperations::call(const std::string& name, const Json& args, ReplyFn reply) {
    // Every reply goes through the poster, whichever thread produced it.
    auto deliver = [post = post_, reply = std::move(reply)](CommandReply r) {
        // The closure owns its post and reply, so an HTTP or picker callback that arrives after
        // call has returned can still use it. The inner lambda is mutable so that the reply can be
        // moved out of it.
        post([reply, r = std::move(r)]() mutable { reply(std::move(r)); });
    };
    // Runs action at once, so its by-reference captures stay valid; a bad rid is answered here and
    // action is skipped.
    auto with_id = [&](auto&& action) {
        auto id = id_arg(name, args, "rid");
        if (!id) return deliver(failure(id.error()));
        action(*id);
    };

    if (name == "shell:http_open") return http_open(name, args, deliver);
    if (name == "shell:http_send") return http_send(name, args, deliver);
    if (name == "shell:http_read") return http_read(name, args, deliver);
    if (name == "shell:http_cancel") {
        return with_id([&](std::uint64_t id) {
            http_.cancel_request(id);
            deliver(success(nullptr));
        });
    }
    if (name == "shell:http_cancel_body") {
        return with_id([&](std::uint64_t id) {
            http_.cancel_body(id);
            deliver(success(nullptr));
        });
    }
    if (name == "shell:dialog_open") return pick_path(name, args, deliver);
    if (name == "shell:app_info") {
        return deliver(success({{"name", kProductName}, {"version", kVersion}, {"identifier", kIdentifier}}));
    }
    if (name == "shell:window_toggle_maximize" && window_) {
        window_->toggle_maximize();
        return deliver(success(nullptr));
    }
    // Unknown names end here, and so does shell:window_toggle_maximize while no window is
    // attached: the page gets the same refusal for both.
    deliver(failure(acl_refusal(name)));
}

void ShellOperations::http_open(const std::string& name, const Json& args, ReplyFn reply) {
    net::HttpRequest request;
    auto method = string_arg(name, args, "method");
    if (!method) return reply(failure(method.error()));
    auto url = string_arg(name, args, "url");
    if (!url) return reply(failure(url.error()));
    auto headers = headers_arg(name, args, "headers");
    if (!headers) return reply(failure(headers.error()));
    request.method = *method;
    request.url = *url;
    request.headers = std::move(headers).value();
    // A missing or null body leaves request.body unset; a body that is not a string and one that
    // does not decode share one error text.
    if (args.contains("body") && !args["body"].is_null()) {
        auto encoded = string_arg(name, args, "body");
        std::optional<std::string> body = encoded ? base64_decode(*encoded) : std::nullopt;
        if (!body) return reply(failure(invalid(name, "body", "expected base64 bytes")));
        request.body = std::move(body);
    }
    auto id = http_.open(std::move(request));
    if (!id) return reply(failure(id.error()));
    reply(success(*id));
}

void ShellOperations::http_send(const std::string& name, const Json& args, ReplyFn reply) {
    auto id = id_arg(name, args, "rid");
    if (!id) return reply(failure(id.error()));
    http_.send(*id, [reply](Result<net::HttpResponseHead> head) {
        if (!head) return reply(failure(head.error()));
        // The rid returned here is the body's id, not the request id that came in: reading and
        // shell:http_cancel_body need this one, shell:http_cancel the earlier one.
        reply(success({{"status", head->status},
                       {"statusText", head->status_text},
                       {"url", head->url},
                       {"headers", headers_json(head->headers)},
                       {"rid", head->body_id}}));
    });
}

// A chunk travels as its bytes followed by one marker byte; 1 means the body has ended.
void ShellOperations::http_read(const std::string& name, const Json& args, ReplyFn reply) {
    auto id = id_arg(name, args, "rid");
    if (!id) return reply(failure(id.error()));
    http_.read(*id, [reply](Result<net::BodyChunk> chunk) {
        if (!chunk) return reply(failure(chunk.error()));
        std::string framed = std::move(chunk->bytes);
        // The bytes "Hi" with more to come are framed as 48 69 00 and sent as "SGkA"; an empty
        // last chunk is the single byte 01, sent as "AQ==".
        framed.push_back(chunk->end ? '\x01' : '\x00');
        reply(success(base64_encode(framed)));
    });
}

void ShellOperations::pick_path(const std::string& name, const Json& args, ReplyFn reply) {
    if (!window_) return reply(failure(acl_refusal(name)));
    auto title = string_arg(name, args, "title");
    if (!title) return reply(failure(title.error()));
    const bool folder = args.is_object() && args.value("directory", false);
    platform::PickOptions options{*title,
                                  folder ? platform::PickOptions::Target::Folder : platform::PickOptions::Target::File};
    // A pick that yields no path is a success carrying null, not a failure, so the page must test
    // for null.
    window_->pick_path(
        options, [reply](std::optional<std::string> path) { reply(success(path ? Json(*path) : Json(nullptr))); });
}

}  // namespace corvane::shell
