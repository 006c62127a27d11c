/*
 * Builds the table that maps the page's "shell:" calls to the HTTP client and the window. An HTTP
 * exchange is spread over several calls tied together by an id: open returns it, send delivers the
 * response head, and read is repeated until a chunk is marked as the last. Commands that finish at
 * once return a Result, while those that wait for the network or the user keep the Reply and call
 * it from a callback. Window commands test the attached window on each call, so the table can be
 * built before there is one.
 */
#include "lib/window/window_commands.hpp"

#include <utility>

#include "lib/core/base64.hpp"
#include "lib/window/appearance.hpp"

namespace corvane::window {
namespace {

using bridge::ArgType;
using bridge::DecodedArgs;
using bridge::Reply;
using bridge::Runs;
using A = DecodedArgs;
using H = HostContext;

// An array of [name, value] pairs keeps the order and repeated names such as Set-Cookie, which a
// JSON object would collapse into one.
Json headers_json(const std::vector<net::HttpHeader>& headers) {
    Json list = Json::array();
    for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
    return list;
}

// The head's body_id goes out as "rid", the same key under which the read and cancel commands take
// their id.
Json head_json(const net::HttpResponseHead& head) {
    return {{"status", head.status},
            {"statusText", head.status_text},
            {"url", head.url},
            {"headers", headers_json(head.headers)},
            {"rid", head.body_id}};
}

// A chunk travels as its bytes followed by one marker byte; 1 means the body has ended.
std::string framed_chunk(net::BodyChunk chunk) {
    std::string framed = std::move(chunk.bytes);
    framed.push_back(chunk.end ? '\x01' : '\x00');
    // A last chunk "abc" becomes the bytes 61 62 63 01 and travels as "YWJjAQ=="; an empty last
    // chunk is still one byte, "AQ==".
    return base64_encode(framed);
}

}  // namespace

WindowCommands::WindowCommands(net::HttpClient& http) : http_(http) {
    // Every step starts on the UI thread: the window's must, and the HTTP steps never wait behind
    // a slow host command.
    constexpr Runs kUi = Runs::OnCaller;
    // The bodies capture this, so they see a window attached later, and the object must stay at
    // its address; that is why the class cannot be copied.
    table_ = {
        {"shell:http_open",
         {{"method", ArgType::String},
          {"url", ArgType::String},
          {"headers", ArgType::HeaderList},
          {"body", ArgType::OptionalBase64}},
         kUi,
         [this](H&, const A& a) -> Result<Json> {
             CORVANE_TRY(std::uint64_t id,
                         http_.open({a.str("method"), a.str("url"), a.headers("headers"), a.bytes("body")}));
             return Json(id);
         }},
        {"shell:http_send",
         {{"rid", ArgType::Id}},
         kUi,
         [this](H&, const A& a, Reply reply) {
             // The reply moves into the callback because this body returns before the head
             // arrives.
             http_.send(a.id("rid"), [reply = std::move(reply)](Result<net::HttpResponseHead> head) {
                 if (!head) return reply(std::move(head).take_error());
                 reply(head_json(*head));
             });
         }},
        {"shell:http_read",
         {{"rid", ArgType::Id}},
         kUi,
         [this](H&, const A& a, Reply reply) {
             http_.read(a.id("rid"), [reply = std::move(reply)](Result<net::BodyChunk> chunk) {
                 if (!chunk) return reply(std::move(chunk).take_error());
                 reply(Json(framed_chunk(std::move(chunk).value())));
             });
         }},
        {"shell:http_cancel",
         {{"rid", ArgType::Id}},
         kUi,
         [this](H&, const A& a) -> Result<Json> {
             http_.cancel_request(a.id("rid"));
             return Json(nullptr);
         }},
        {"shell:http_cancel_body",
         {{"rid", ArgType::Id}},
         kUi,
         [this](H&, const A& a) -> Result<Json> {
             http_.cancel_body(a.id("rid"));
             return Json(nullptr);
         }},
        {"shell:dialog_open",
         {{"title", ArgType::String}, {"directory", ArgType::OptionalBool}},
         kUi,
         [this](H& h, const A& a, Reply reply) {
             if (!window_) return reply(bridge::needs_window("shell:dialog_open"));
             using Target = platform::PickOptions::Target;
             platform::PickOptions options{a.str("title"), a.flag("directory") ? Target::Folder : Target::File};
             // Only file picks are remembered; for a folder this stays null. The callback gets its
             // own copy, so it does not depend on the context reference once this body has
             // returned.
             auto picked = options.target == Target::File ? h.picked_files : nullptr;
             window_->pick_path(options, [reply = std::move(reply), picked](std::optional<std::string> path) {
                 // Remembered before the reply goes out, so the path is already recorded when the
                 // page learns it. A cancelled pick records nothing and replies null.
                 if (path && picked) picked->remember(*path);
                 reply(path ? Json(*path) : Json(nullptr));
             });
         }},
        {"shell:notify",
         {{"title", ArgType::String}, {"body", ArgType::String}, {"tag", ArgType::String}},
         kUi,
         [this](H&, const A& a) -> Result<Json> {
             if (!window_) return bridge::needs_window("shell:notify");
             return Json(window_->notify(a.str("title"), a.str("body"), a.str("tag")));
         }},
        {"shell:window_appearance",
         {{"choice", ArgType::String}},
         kUi,
         [this](H&, const A& a) -> Result<Json> {
             if (!window_) return bridge::needs_window("shell:window_appearance");
             auto choice = parse_appearance_choice(a.str("choice"));
             // An unknown choice is refused before the window is touched, so the current look
             // stays.
             if (!choice) return fail("未知的外观：" + a.str("choice"));
             // The reply names the scheme that set_appearance returned, so a choice of "system" is
             // answered with "light" or "dark".
             return Json(std::string(scheme_name(window_->set_appearance(*choice))));
         }},
        {"shell:window_toggle_maximize",
         {},
         kUi,
         [this](H&, const A&) -> Result<Json> {
             if (!window_) return bridge::needs_window("shell:window_toggle_maximize");
             window_->toggle_maximize();
             return Json(nullptr);
         }},
    };
}

}  // namespace corvane::window
