#pragma once
// Reading files for previews and counts, bounded so a huge file never lands in memory whole.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/core/result.hpp"

namespace corvane::workspace {

struct FileHead {
    std::string bytes;       ///< at most `limit` bytes from the start
    bool truncated = false;  ///< the file holds more than `limit` bytes
};

/// Reads up to `limit` bytes (and notes whether more follow). The error is the system's text.
Result<FileHead> read_file_head(const std::string& path, std::size_t limit);

/// Number of lines of a file by the line rule, streamed; nothing when it cannot be read.
std::optional<std::int64_t> count_file_lines(const std::string& path);

/// Joins a relative path to a folder; an absolute `relative` replaces the folder.
std::string join_path(const std::string& folder, const std::string& relative);

}  // namespace corvane::workspace
