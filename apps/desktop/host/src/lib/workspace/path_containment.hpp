#pragma once
// Whether a path the page names really lies inside a folder, after links and ".." are resolved.
#include <filesystem>
#include <string>

namespace corvane::workspace {

/// True when `inner`'s real path is `outer`'s real path or lies below it. The part of `inner` that
/// exists is resolved through links; the rest is taken as written, with "." and ".." applied.
/// False when `outer` does not exist.
bool resolves_inside(const std::filesystem::path& inner, const std::filesystem::path& outer);

/// True when `file` is a relative name that stays below `workspace` as written ("a/../../x" and "."
/// do not) and whose folder really lies inside it once links are followed. The file itself is not
/// followed: a link is handled as the link.
bool names_a_file_inside(const std::string& workspace, const std::string& file);

}  // namespace corvane::workspace
