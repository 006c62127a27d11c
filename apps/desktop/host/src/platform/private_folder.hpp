#pragma once
// Folders that hold secrets: the user alone may enter them.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// Makes an existing folder the user's alone (mode 0700; on Windows a DACL that lets only the user
/// in, inherited by what is created inside, and none of the parent's). Failures carry the system's
/// description.
Result<void> make_folder_private(const std::string& folder);

}  // namespace corvane::platform
