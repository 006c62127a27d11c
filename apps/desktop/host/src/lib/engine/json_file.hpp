#pragma once
// The JSON files the host writes: UTF-8, two-space indentation, keys in ascending byte order,
// non-ASCII characters unescaped, no newline after the last brace.
#include <optional>
#include <string>
#include <string_view>

#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::engine {

/// The value as the host writes it.
std::string format_json(const Json& value);

/// Parses strict JSON: a byte-order mark, comments or invalid UTF-8 make the text unparsable.
std::optional<Json> parse_json_text(std::string_view text);

/// Reads and parses a file; empty when it cannot be read or does not parse.
std::optional<Json> read_json_file(const std::string& path);

/// Replaces the file's whole content with the formatted value (crash-safe, through symlinks).
Result<void> write_json_file(const std::string& path, const Json& value);

}  // namespace corvane::engine
