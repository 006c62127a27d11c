#pragma once
// Whether a path the page names really lies inside a folder, after links and ".." are resolved.
#include <filesystem>

namespace corvane::workspace {

/// True when `inner`'s real path is `outer`'s real path or lies below it. The part of `inner` that
/// exists is resolved through links; the rest is taken as written, with "." and ".." applied.
/// False when `outer` does not exist.
bool resolves_inside(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace corvane::workspace
