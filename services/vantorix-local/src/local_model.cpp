/*
 * Answers a chat request without a real model, by reading commands from the newest user message.
 * Lines such as "run: ls" or "long: 50" become tool calls, delays, failures or generated text, and
 * a prompt with no command or image gets an echo of itself. When the last message is a tool
 * result, the reply summarises the results instead. Text is cut into pieces whose concatenation is
 * the full reply, so a caller can stream them one by one. Token counts are estimated from byte
 * lengths.
 */
#include "local_model.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

#include "image_info.hpp"

namespace vx {

using nlohmann::json;

namespace {

// These caps bound what one prompt line can ask for; larger values are clamped to them, not
// rejected.
constexpr int kMaxLongWords = 200000;
constexpr int kMaxSlowMs = 60000;
constexpr int kMaxPieceWords = 10000;
constexpr std::size_t kExcerptChars = 60;

// Carriage returns count as blanks, so prompts with CRLF line ends match the same directives.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The views point into `text`, which must outlive them. Empty text gives one empty line, and a
// final newline gives an empty last line, which lets lines_after restore the text exactly.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

/// The lines after line `i`, joined as they were written.
std::string lines_after(const std::vector<std::string_view>& lines, std::size_t i) {
    std::string out;
    for (std::size_t k = i + 1; k < lines.size(); ++k)
        out += std::string(lines[k]) + (k + 1 < lines.size() ? "\n" : "");
    return out;
}

/// Matches a line "name: value" and hands back the trimmed value.
bool directive(std::string_view line, std::string_view name, std::string_view& value) {
    line = trim(line);
    // The colon must follow the name directly, so "run : ls" is ordinary text. "run:" alone does
    // match, with an empty value. On a mismatch `value` is left untouched.
    if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ':') return false;
    value = trim(line.substr(name.size() + 1));
    return true;
}

// Reads leading digits and ignores what follows: "250ms" gives 250. Text with no leading number,
// or a number too large for int, gives the fallback.
int to_int(std::string_view text, int fallback) {
    int value = fallback;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : fallback;
}

/// First `n` characters (not bytes) of UTF-8 text.
std::string excerpt(std::string_view text, std::size_t n) {
    std::size_t chars = 0, i = 0;
    for (; i < text.size() && chars < n; ++chars) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how long the character is, so the cut falls between characters: two
        // characters of "你好吗" take 6 bytes and give "你好…".
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    // A character cut short at the end of the text can push `i` past the end, hence the min.
    std::string out(text.substr(0, std::min(i, text.size())));
    if (i < text.size()) out += "…";
    return out;
}

// Entries without a string at function.name are skipped, so a malformed tool counts as not
// offered.
std::set<std::string> offered_tools(const json& request) {
    std::set<std::string> names;
    if (auto it = request.find("tools"); it != request.end() && it->is_array())
        for (const auto& tool : *it)
            if (tool.contains("function") && tool["function"].contains("name") && tool["function"]["name"].is_string())
                names.insert(tool["function"]["name"].get<std::string>());
    return names;
}

std::vector<std::string> reasoning_for(const std::string& effort, std::string_view prompt) {
    const std::vector<std::string> sentences = {
        "用户的请求是「" + excerpt(prompt, 30) + "」。",
        " 先确认需要哪些信息，再决定是否调用工具。",
        " 回答保持简短，先给结论。",
    };
    // The effort picks how many sentences to use, from the first on: "medium" takes two. A missing
    // or unknown effort gives no reasoning at all.
    std::size_t count = effort == "low" ? 1 : effort == "medium" ? 2 : effort == "high" ? 3 : 0;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += sentences[i];
    return split_pieces(text);
}

// Joins every `size` pieces into one, so a long reply can arrive in fewer, larger deltas.
std::vector<std::string> group_pieces(std::vector<std::string> pieces, int size) {
    if (size <= 1) return pieces;
    std::vector<std::string> grouped;
    grouped.reserve(pieces.size() / size + 1);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Starts a new group at each multiple of `size`: five pieces with size 2 become three
        // groups, the last holding one piece.
        if (i % size == 0) grouped.emplace_back();
        grouped.back() += pieces[i];
    }
    return grouped;
}

// Cycles through the eleven words, so word 12 is "the" again. There is no trailing space, and 0
// words give an empty string.
std::string long_text(int words) {
    static const char* kWords[] = {"the", "local", "model", "streams", "this", "reply",
                                   "one", "word",  "at",    "a",       "time."};
    std::string out;
    for (int i = 0; i < words; ++i) {
        out += kWords[i % 11];
        if (i + 1 < words) out += ' ';
    }
    return out;
}

/// Reply after tool results: names each tool and quotes the start of what it returned.
std::string summarize_tool_results(const json& messages) {
    // Steps back over the run of tool messages at the end. The message just before it should hold
    // the tool_calls that these results answer, and the ids are matched there to find each tool's
    // name.
    std::size_t first = messages.size();
    while (first > 0 && messages[first - 1].value("role", "") == "tool") --first;
    std::string out;
    for (std::size_t i = first; i < messages.size(); ++i) {
        const auto& msg = messages[i];
        std::string name = "tool";
        const std::string call_id = msg.value("tool_call_id", "");
        if (first > 0)
            if (const auto& calls = messages[first - 1]; calls.contains("tool_calls") && calls["tool_calls"].is_array())
                for (const auto& call : calls["tool_calls"])
                    if (call.value("id", "") == call_id && call.contains("function"))
                        name = call["function"].value("name", name);
        std::vector<std::string> kept;
        std::size_t total = 0;
        // Held in a named string because lines_of returns views into it.
        const std::string result = message_text(msg);
        for (auto line : lines_of(result)) {
            if (trim(line).empty()) continue;
            // Counts each non-blank line while only the first three are quoted: a result of five
            // such lines reports 5 and shows 3.
            ++total;
            if (kept.size() < 3) kept.push_back(excerpt(trim(line), 120));
        }
        if (!out.empty()) out += "\n\n";
        out += "工具 " + name + " 已完成，结果共 " + std::to_string(total) + " 行";
        out += kept.empty() ? "，没有输出。" : "：\n";
        for (std::size_t k = 0; k < kept.size(); ++k) out += (k ? "\n" : "") + kept[k];
    }
    return out;
}

/// The bytes of a base64 data URL, with the media type it declares.
std::optional<std::pair<std::string, std::string>> data_url_bytes(std::string_view url) {
    if (!url.starts_with("data:")) return std::nullopt;
    const auto comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // 5 is the length of "data:". For "data:image/png;base64,..." the head is "image/png;base64".
    const std::string_view head = url.substr(5, comma - 5);
    if (!head.ends_with(";base64")) return std::nullopt;
    const std::string_view encoded = url.substr(comma + 1);
    // Three bytes for each full group of four characters, plus three for a partial group. The
    // decoder reports the real length, and the string is cut to it afterwards.
    std::string raw(encoded.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    // Spaces and line breaks inside the data are skipped. Other stray characters or missing
    // padding make the decoding fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), encoded.data(), encoded.size(),
                          " \r\n", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    raw.resize(len);
    // Drops the 7 characters of ";base64", leaving the bare media type, which may be empty.
    return std::pair{std::string(head.substr(0, head.size() - 7)), std::move(raw)};
}

/// One line per image of a user message: what arrived, as the image's own header tells it.
std::string image_report(const json& message) {
    auto it = message.find("content");
    // Plain string content cannot carry images, so it gives an empty report.
    if (it == message.end() || !it->is_array()) return {};
    std::vector<std::string> seen;
    for (const auto& part : *it) {
        if (!part.is_object() || part.value("type", "") != "image_url" || !part.contains("image_url")) continue;
        const auto& image = part["image_url"];
        // Accepts the address either as a bare string or as an object with a "url". Anything else
        // becomes an empty string and is reported as not embedded.
        const std::string url = image.is_string() ? image.get<std::string>()
                                : image.is_object() && image.contains("url") && image["url"].is_string()
                                    ? image["url"].get<std::string>()
                                    : "";
        const auto bytes = data_url_bytes(url);
        if (!bytes) {
            seen.push_back("不是内嵌的图片数据");
            continue;
        }
        const auto size = std::to_string(bytes->second.size()) + " 字节";
        // The type found in the bytes wins over the declared one, which is shown only when the
        // header cannot be read.
        if (const auto info = read_image_info(bytes->second))
            seen.push_back(info->media_type + "，" + size + "，" + std::to_string(info->width) + "×" +
                           std::to_string(info->height));
        else
            seen.push_back((bytes->first.empty() ? "未知类型" : bytes->first) + "，" + size + "，无法读取尺寸");
    }
    if (seen.empty()) return {};
    std::string out = "收到 " + std::to_string(seen.size()) + " 张图片：";
    for (std::size_t i = 0; i < seen.size(); ++i) out += (i ? "；" : "") + seen[i];
    return out;
}

}  // namespace

std::string LocalReply::reasoning_text() const {
    std::string out;
    for (const auto& p : reasoning) out += p;
    return out;
}

// Pieces keep their own blanks, so plain joining restores the text however it was grouped.
std::string LocalReply::content_text() const {
    std::string out;
    for (const auto& p : content) out += p;
    return out;
}

std::string message_text(const json& message) {
    auto it = message.find("content");
    if (it == message.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    std::string out;
    if (it->is_array())
        for (const auto& part : *it)
            if (part.is_object() && part.value("type", "") == "text" && part.contains("text") &&
                part["text"].is_string()) {
                // Each text part starts on a new line, so a directive at the start of a later part
                // is still recognised.
                if (!out.empty()) out += "\n";
                out += part["text"].get<std::string>();
            }
    return out;
}

// Loses nothing: "a b\nc" becomes "a ", "b", "\n" and "c".
std::vector<std::string> split_pieces(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t end = i;
        if (c >= 0x80) {
            end += c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        } else {
            while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 && text[end] != ' ' &&
                   text[end] != '\n')
                ++end;
            // A newline or leading blank forms a piece of its own; without this step the loop
            // would not advance.
            if (end == i) ++end;
        }
        while (end < text.size() && text[end] == ' ') ++end;
        // A multi-byte character cut short at the end would otherwise reach past the text.
        end = std::min(end, text.size());
        out.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// Adding 3 before dividing rounds up: 5 bytes give 2 tokens, and empty text gives 0.
std::int64_t count_tokens(std::string_view text) { return static_cast<std::int64_t>((text.size() + 3) / 4); }

// Measures the serialised JSON, so keys, quotes and roles count as well as the text. Invalid UTF-8
// is replaced, since dump would otherwise throw.
std::int64_t prompt_tokens(const json& request) {
    std::int64_t total = 0;
    if (request.contains("messages"))
        total += count_tokens(request["messages"].dump(-1, ' ', false, json::error_handler_t::replace));
    if (request.contains("tools"))
        total += count_tokens(request["tools"].dump(-1, ' ', false, json::error_handler_t::replace));
    return total;
}

std::int64_t completion_tokens(const LocalReply& reply) {
    std::int64_t total = count_tokens(reply.content_text()) + count_tokens(reply.reasoning_text());
    // Each string is rounded up separately: the name "bash" is 1 token and 9 bytes of arguments
    // are 3. Call ids are not counted.
    for (const auto& call : reply.tool_calls) total += count_tokens(call.name) + count_tokens(call.arguments);
    return total;
}

LocalReply local_model_reply(const json& request) {
    LocalReply reply;
    const json messages =
        request.contains("messages") && request["messages"].is_array() ? request["messages"] : json::array();
    const std::string effort = request.contains("reasoning_effort") && request["reasoning_effort"].is_string()
                                   ? request["reasoning_effort"].get<std::string>()
                                   : "";

    // Must come before the directives are read: the user's "run:" line is still in the history and
    // would request the same tool again after each result.
    if (!messages.empty() && messages.back().value("role", "") == "tool") {
        reply.reasoning = reasoning_for(effort, "工具结果");
        reply.content = split_pieces(summarize_tool_results(messages));
        return reply;
    }

    std::string prompt;
    std::string images;
    // Searches from the end, so directives in earlier user messages have no effect.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->value("role", "") == "user") {
            prompt = message_text(*it);
            images = image_report(*it);
            break;
        }
    const auto tools = offered_tools(request);
    const auto lines = lines_of(prompt);
    std::string text;
    std::optional<std::string> said;
    // -1 means no "long:" line was seen, which differs from "long: 0", a request for zero words.
    int long_words = -1;
    int piece_words = 1;
    // Directives add up: two "run:" lines give two calls, while a repeated "slow:" or "piece:"
    // keeps the last value.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view value;
        auto add_tool = [&](const std::string& name, json arguments) {
            if (!tools.count(name)) {
                text += "本次请求没有提供 " + name + " 工具，无法执行。";
                return;
            }
            // The id joins the message count and the call's position: with three messages the
            // first call is "call_3_0", the second "call_3_1".
            reply.tool_calls.push_back(
                {"call_" + std::to_string(messages.size()) + "_" + std::to_string(reply.tool_calls.size()), name,
                 arguments.dump(-1, ' ', false, json::error_handler_t::replace)});
        };
        // "call: TOOL JSON" reaches any offered tool; a missing tool or bad JSON is answered, not called.
        auto call_tool = [&](std::string_view directive) {
            // Stopping at "{" as well as at blanks lets "read{...}" work without a space. The
            // brace stays in the arguments because the cut is made in front of it.
            const auto gap = directive.find_first_of(" \t{");
            const std::string name(directive.substr(0, gap));
            const std::string_view args = gap == std::string_view::npos ? "" : trim(directive.substr(gap));
            if (name.empty()) {
                text += "call: 缺少工具名，格式为 call: TOOL JSON。";
                return;
            }
            if (!tools.count(name)) {
                text += "本次请求没有提供 " + name + " 工具，无法执行。";
                return;
            }
            // Parsing runs without exceptions, so bad JSON comes back as a discarded value. No
            // arguments at all means an empty object.
            json arguments = args.empty() ? json::object() : json::parse(args, nullptr, false);
            if (arguments.is_discarded() || !arguments.is_object()) {
                text += "call: " + name + " 的参数不是有效的 JSON 对象：" + excerpt(args, kExcerptChars) + "。";
                return;
            }
            add_tool(name, std::move(arguments));
        };
        if (directive(lines[i], "fail", value)) {
            // The status stays within the error range: "fail: 200" gives 400, "fail: 900" gives
            // 599, and "fail:" alone gives 500.
            reply.status = std::clamp(to_int(value, 500), 400, 599);
            reply.error_message = "simulated failure " + std::to_string(reply.status);
            return reply;
        } else if (directive(lines[i], "slow", value)) {
            reply.delay_ms = std::clamp(to_int(value, 0), 0, kMaxSlowMs);
        } else if (directive(lines[i], "piece", value)) {
            piece_words = std::clamp(to_int(value, 1), 1, kMaxPieceWords);
        } else if (directive(lines[i], "long", value)) {
            long_words = std::clamp(to_int(value, 0), 0, kMaxLongWords);
        } else if (directive(lines[i], "run", value)) {
            add_tool("bash", {{"command", std::string(value)}});
        } else if (directive(lines[i], "read", value)) {
            add_tool("read", {{"filePath", std::string(value)}});
        } else if (directive(lines[i], "fetch", value)) {
            add_tool("webfetch", {{"url", std::string(value)}, {"format", "markdown"}});
        } else if (directive(lines[i], "write", value)) {
            // Later lines are file content even if they look like directives, so the loop has to
            // end here.
            add_tool("write", {{"filePath", std::string(value)}, {"content", lines_after(lines, i)}});
            break;  // everything after the path is the file's content
        } else if (directive(lines[i], "call", value)) {
            call_tool(value);
        } else if (trim(lines[i]) == "say:") {
            said = lines_after(lines, i);
            break;  // everything after it is the reply, verbatim
        }
    }

    reply.reasoning = reasoning_for(effort, prompt);
    // Tool calls take precedence over "say:", "long:" and the image report. Notes about tools that
    // were not offered still go out as content, and "piece:" does not apply.
    if (!reply.tool_calls.empty()) {
        reply.finish_reason = "tool_calls";
        reply.content = split_pieces(text);
        return reply;
    }
    // The first match wins: "say:", then "long:", then the image report, then the echo. The first
    // two are appended to notes already in `text`, while the last two are used only when there are
    // none.
    if (said)
        text += *said;
    else if (long_words >= 0)
        text += long_text(long_words);
    else if (text.empty() && !images.empty())
        text = images;
    else if (text.empty())
        text = "收到：「" + excerpt(trim(prompt), kExcerptChars) +
               "」。这是 vantorix-local 内置本地模型的回复，逐词流式输出，用于离线演示与测试。";
    // Images are named even beside a directive's reply, so a test sees what arrived.
    if (!images.empty() && text != images) text = images + "\n\n" + text;
    // Grouping comes last and changes only the number of pieces, not the text: "piece: 10" turns
    // 25 pieces into 3.
    reply.content = group_pieces(split_pieces(text), piece_words);
    return reply;
}

}  // namespace vx
