#pragma once
// Creating a file that must not exist yet, so nothing the user already has is ever written over.
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// Creates `path` and writes `bytes` into it, in one step that never opens what already holds the
/// name (a file, a folder, a link, even one that leads nowhere). False when the name is taken; a
/// write cut short removes the file. Other failures carry the system's description.
Result<bool> create_new_file(const std::string& path, std::string_view bytes);

}  // namespace corvane::platform
