#pragma once
// Reading the browser's callback request: the query of its target and the values in it.
#include <optional>
#include <string>
#include <string_view>

namespace corvane::signin {

/// The query of the request target on the first line (text after its first "?"), or empty when
/// the line has no target or the target no "?". The bytes are read as UTF-8 with replacement.
std::string request_query(std::string_view request_bytes);

/// The path of the request target on the first line (text before its first "?"), "/" when the line
/// has no target. Read as UTF-8 with replacement; not percent-decoded.
std::string request_path(std::string_view request_bytes);

/// The value of the first pair whose raw key is `name`, with "+" as space and "%XX" decoded (a "%"
/// without two hex digits is kept). A pair without "=" has an empty value. nullopt when absent.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

}  // namespace corvane::signin
