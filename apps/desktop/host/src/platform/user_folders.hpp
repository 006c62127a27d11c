#pragma once
// Per-user folders the host writes into. Resolved once at start; tests build their own.
#include "lib/core/user_folders.hpp"

namespace corvane::platform {

/// Reads the folders of the user running the host.
UserFolders detect_user_folders();

}  // namespace corvane::platform
