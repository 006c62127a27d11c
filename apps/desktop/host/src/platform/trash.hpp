#pragma once
// Moves a file or folder to the desktop's trash, where the user can still get it back.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// Moves `path` (not what a link at it points to) to the trash; waits until it is done. The error
/// text is the trash program's or the system's description of the cause. Never deletes instead.
Result<void> move_to_trash(const std::string& path);

}  // namespace corvane::platform
