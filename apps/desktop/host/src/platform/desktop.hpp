#pragma once
// Hands things to the desktop: the default application for a path or address, the file manager.
#include <string>

#include "lib/core/result.hpp"

namespace corvane::platform {

struct OpenOptions {
    /// Give the opener the host's standard streams instead of the null device.
    bool inherit_streams = false;
};

/// Opens a file, folder or web address with the desktop's default handler, without a shell and
/// without waiting for the program. `target` reaches the opener as one argument.
Result<void> open_with_default_handler(const std::string& target, OpenOptions options = {});

/// Shows a file or folder selected in the file manager; where no file manager answers, opens
/// the containing folder instead. Does not wait for the file manager.
Result<void> reveal_in_file_manager(const std::string& path);

}  // namespace corvane::platform
