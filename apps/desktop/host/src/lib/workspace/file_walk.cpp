// workspace_files: the files of a workspace for the file browser, bounded in depth and count.
#include <algorithm>
#include <filesystem>

#include "lib/core/file_path.hpp"
#include "lib/workspace/skipped_names.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/file_walk.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxDepth = 10;
constexpr std::size_t kMaxPaths = 4000;

void walk(const fs::path& folder, const std::string& relative, int depth, std::vector<std::string>& found) {
    // The limit is checked per folder, so a folder's listing may overshoot; the final cut fixes it.
    if (depth > kMaxDepth || found.size() >= kMaxPaths) return;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        // Matched against files too.
        if (is_skipped_name(name)) continue;
        std::string child = relative;
        if (!child.empty()) child += "/";
        child += name;
        std::error_code kind_error;
        if (it->is_directory(kind_error)) {
            walk(it->path(), child, depth + 1, found);
        } else {
            found.push_back(decode_utf8_lossy(child));
        }
    }
}

}  // namespace

Result<Json> workspace_files(HostContext&, const std::string& path) {
    std::error_code error;
    if (!fs::is_directory(utf8_path(path), error)) return fail("工作区不存在");
    std::vector<std::string> found;
    walk(utf8_path(path), "", 0, found);
    std::sort(found.begin(), found.end());
    if (found.size() > kMaxPaths) found.resize(kMaxPaths);
    return Json(found);
}

}  // namespace corvane::workspace
