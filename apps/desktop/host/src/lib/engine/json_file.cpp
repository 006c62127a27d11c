#include "lib/engine/json_file.hpp"

#include <fstream>
#include <sstream>

#include "lib/core/json_parse.hpp"
#include "platform/atomic_file.hpp"

namespace corvane::engine {

std::string format_json(const Json& value) {
    // Strings reaching here came from parsed JSON and are valid UTF-8; replace keeps a stray
    // byte from turning into an exception.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> parse_json_text(std::string_view text) {
    // The parser would skip a byte-order mark silently; a file that starts with one is not ours.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    auto parsed = parse_json(text);
    if (parsed.value.is_discarded() || parsed.too_deep) return std::nullopt;
    return std::move(parsed.value);
}

std::optional<Json> read_json_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Streaming the buffer turns a read error (a folder, say) into a failed copy, not a throw.
    std::ostringstream text;
    if (!(text << file.rdbuf())) return std::nullopt;
    return parse_json_text(text.str());
}

Result<void> write_json_file(const std::string& path, const Json& value) {
    return platform::replace_file_atomically(path, format_json(value));
}

}  // namespace corvane::engine
