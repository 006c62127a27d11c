#pragma once
// Bytes cross the page bridge as base64 text.
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

std::string base64_encode(std::string_view bytes);
/// Nothing when the text is not base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace corvane
