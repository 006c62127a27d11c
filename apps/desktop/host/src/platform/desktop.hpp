#pragma once
// Hands things to the desktop: the default application for a path or address, the file manager.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// Opens a file, folder or web address with the desktop's default handler, without a shell and
/// without waiting for the program.
Result<void> open_with_default_handler(const std::string& target);

/// Shows a file or folder selected in the file manager.
Result<void> reveal_in_file_manager(const std::string& path);

}  // namespace corvane::platform
