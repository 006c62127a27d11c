#include "lib/core/json_parse.hpp"

namespace corvane {

ParsedJson parse_json(std::string_view text) {
    ParsedJson parsed;
    // The parser keeps its own stack; a value refused here is skipped, not built.
    auto within_depth = [&parsed](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (!opens || static_cast<std::size_t>(depth) < kMaxJsonDepth) return true;
        parsed.too_deep = true;
        return false;
    };
    parsed.value = Json::parse(text, within_depth, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    return parsed;
}

}  // namespace corvane
