/*
 * Decides containment on resolved paths, and for names from the page adds a check of the spelling
 * before touching the disk.
 */
#include "lib/workspace/path_containment.hpp"

#include <algorithm>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"

namespace corvane::workspace {

namespace fs = std::filesystem;

bool resolves_inside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    fs::path real_inner = fs::weakly_canonical(inner, error);
    if (error) return false;
    fs::path real_outer = fs::canonical(outer, error);
    if (error) return false;
    // Compared element by element, so "/work/a" is not inside "/work/ab".
    auto [end, _] = std::mismatch(real_outer.begin(), real_outer.end(), real_inner.begin(), real_inner.end());
    // Reaching outer's end means all its elements matched, so equal paths pass too.
    return end == real_outer.end();
}

bool names_a_file_inside(const std::string& workspace, const std::string& file) {
    fs::path relative = utf8_path(file).lexically_normal();
    if (file.empty() || relative.is_absolute() || relative.empty() || relative == ".") return false;
    // Normalising moves any climb to the front: "a/../../x" becomes "../x", while "a/../b" is
    // plain "b".
    if (*relative.begin() == "..") return false;
    // Resolving the file itself would refuse a link pointing outside, which workspace_revert must
    // still undo.
    return resolves_inside(utf8_path(join_path(workspace, file)).parent_path(), utf8_path(workspace));
}

}  // namespace corvane::workspace
