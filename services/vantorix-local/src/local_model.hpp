#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct LocalToolCall {
    std::string id;
    std::string name;
    std::string arguments;  // JSON text
};

/// What the built-in model answers to one chat-completions request, before streaming.
struct LocalReply {
    int status = 200;
    std::string error_message;
    std::vector<std::string> reasoning;  // streamed first, piece by piece
    std::vector<std::string> content;    // then the answer, piece by piece
    std::vector<LocalToolCall> tool_calls;
    int delay_ms = 0;  // pause before each piece
    std::string finish_reason = "stop";

    std::string reasoning_text() const;
    std::string content_text() const;
};

/// The deterministic built-in model (behaviour documented in the service README).
LocalReply local_model_reply(const nlohmann::json& request);

/// Token estimate used for everything the built-in model meters: a quarter of the UTF-8 bytes, rounded up.
std::int64_t count_tokens(std::string_view text);
std::int64_t prompt_tokens(const nlohmann::json& request);
std::int64_t completion_tokens(const LocalReply& reply);

/// Text of a message's `content`, whether a string or a list of text parts.
std::string message_text(const nlohmann::json& message);
/// Splits text into streaming pieces: a Latin word with its trailing blanks, or one CJK character.
std::vector<std::string> split_pieces(std::string_view text);

}  // namespace vx
