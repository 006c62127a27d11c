#pragma once
// Files that hold secrets: readable by the user alone, replaced whole so a crash never leaves a
// half-written file.
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// Creates any missing parent folders, writes `bytes` to a temporary file beside `path` that only
/// the user may read or write, flushes it to disk and renames it over `path`. Failures carry the
/// system's description.
Result<void> replace_private_file(const std::string& path, std::string_view bytes);

}  // namespace corvane::platform
