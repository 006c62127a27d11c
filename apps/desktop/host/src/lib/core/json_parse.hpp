#pragma once
// Reading JSON text that comes from outside the host, with a bound on its nesting.
#include <cstddef>
#include <string_view>

#include "lib/core/json.hpp"

namespace corvane {

/// How deep arrays and objects may nest in JSON the host takes in (the bridge, --invoke, files it
/// reads). No real input comes near; far deeper values overflow the stack of the recursive
/// copies, comparisons and printing, and a printed deep value grows with its indentation.
inline constexpr std::size_t kMaxJsonDepth = 64;
inline constexpr const char* kJsonTooDeep = "JSON 嵌套超过 64 层";

struct ParsedJson {
    /// Discarded when the text is not JSON; parts nested too deep are left out.
    Json value;
    bool too_deep = false;
};

/// Parses without exceptions, in one pass that never recurses, whatever the nesting.
ParsedJson parse_json(std::string_view text);

}  // namespace corvane
