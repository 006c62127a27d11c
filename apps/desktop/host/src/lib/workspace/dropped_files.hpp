#pragma once
// Files dropped on the window. The web view shows a page no paths of dropped files, so the host
// takes the drop and tells the page what was dropped, with what the composer's limits need.
#include <string>
#include <vector>

namespace corvane::workspace {

/// The "files-dropped" event for the page: each path with "folder", "size" and "binary", and
/// "image" with the type when its bytes are a PNG, JPEG, GIF or WebP and it is no link (a path
/// that cannot be read has "unreadable" instead).
std::string dropped_files_event(const std::vector<std::string>& paths);

}  // namespace corvane::workspace
