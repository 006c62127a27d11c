#pragma once
// Replacing a file's content so that a crash leaves either the old or the new content, never a
// truncated file.
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace corvane::platform {

enum class FileAccess {
    KeepExisting,  ///< an existing file keeps its permissions; a new one gets the usual ones
    OwnerOnly,     ///< readable and writable by the user alone (files holding secrets)
};

/// Writes `bytes` to a temporary file in the target's folder, flushes it and renames it over the
/// target. A symbolic link is followed, so the file it points to is replaced and the link stays.
/// The parent folder must exist. Failures carry the system's description.
Result<void> replace_file_atomically(const std::string& path, std::string_view bytes,
                                     FileAccess access = FileAccess::KeepExisting);

}  // namespace corvane::platform
