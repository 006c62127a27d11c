#pragma once
// Text rules shared by the workspace commands: trimming, lines, the binary test (lossy UTF-8
// decoding lives in the core).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/utf8.hpp"

namespace corvane::workspace {

/// A file is binary when one of its first this many bytes is zero.
inline constexpr std::size_t kBinaryProbeBytes = 8000;

/// Removes surrounding Unicode white space (the characters with the White_Space property).
std::string_view trim_whitespace(std::string_view text);

/// Splits text into lines: a line ends at "\n", a "\r" just before it is dropped, a last line
/// without "\n" still counts, and an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

/// Whether one of the first kBinaryProbeBytes bytes is zero.
bool looks_binary(std::string_view bytes);

/// Counts lines by the rule of split_lines while the bytes arrive in pieces. Decoding never
/// turns a line feed into anything else, so counting the raw bytes gives the decoded count.
class LineCounter {
public:
    void feed(std::string_view chunk);
    std::int64_t lines() const { return line_feeds_ + (open_line_ ? 1 : 0); }

private:
    std::int64_t line_feeds_ = 0;
    bool open_line_ = false;
};

}  // namespace corvane::workspace
