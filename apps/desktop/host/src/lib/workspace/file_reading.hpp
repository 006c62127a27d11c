#pragma once
// Reading files for previews and counts, bounded so a huge file never lands in memory whole and
// a file that never ends (a pipe, a device) is never read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/core/result.hpp"

namespace corvane::workspace {

struct FileHead {
    std::string bytes;       ///< at most `limit` bytes from the start
    bool truncated = false;  ///< the file holds more than `limit` bytes
};

/// Reads up to `limit` bytes (and notes whether more follow) of a regular file. The error is the
/// system's text, or platform::kNotRegularFile for a pipe, a device or a socket.
Result<FileHead> read_file_head(const std::string& path, std::size_t limit);

/// How far line counting goes before it gives up on a file.
struct CountBounds {
    std::uint64_t max_bytes = std::uint64_t{32} * 1024 * 1024;
    std::chrono::steady_clock::duration max_time = std::chrono::seconds(1);
};

struct FileLines {
    std::int64_t lines = 0;
    /// Past the bounds: not counted, `lines` is 0.
    bool large = false;
    bool operator==(const FileLines&) const = default;
};

/// Number of lines of a regular file by the line rule, streamed; nothing when it cannot be read
/// or is not a regular file.
std::optional<FileLines> count_file_lines(const std::string& path, const CountBounds& bounds = {});

/// Joins a relative path to a folder; an absolute `relative` replaces the folder.
std::string join_path(const std::string& folder, const std::string& relative);

}  // namespace corvane::workspace
