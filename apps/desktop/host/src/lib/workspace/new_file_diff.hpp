#pragma once
// The diff shown for a file git does not track: every line added.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::workspace {

/// Largest new file shown as a diff; exactly this size is still shown.
inline constexpr std::size_t kNewFileDiffLimit = std::size_t{1024} * 1024;

/// Reads `full_path` and writes it as an added file named `display_name`.
Result<std::string> new_file_diff(const std::string& full_path, const std::string& display_name);

}  // namespace corvane::workspace
