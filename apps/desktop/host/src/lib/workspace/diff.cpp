// workspace_diff: git's diff of one file, or a diff made here for a file git does not track.
#include <filesystem>
#include <string>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/new_file_diff.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/diff.hpp"

namespace corvane::workspace {

namespace {
constexpr const char* kOutside = "无法读取文件：文件不在工作区内";
}  // namespace

Result<Json> workspace_diff(HostContext&, const std::string& path, const std::string& file) {
    // The page names a file of the review: "..", an absolute path or a linked folder must not reach
    // past the workspace (git itself shows a link as its target's name, never its content).
    const std::string full = join_path(path, file);
    if (!resolves_inside(utf8_path(full).parent_path(), utf8_path(path))) return fail(kOutside);

    // "--relative": in a workspace below the repository's top, the headers name the file as
    // the review does, not from the top.
    const std::vector<std::string> tries[3] = {
        {"diff", "HEAD", "--no-color", "--relative", "--", file},
        {"diff", "--no-color", "--relative", "--", file},
        {"diff", "--cached", "--no-color", "--relative", "--", file},
    };
    CORVANE_TRY(auto repository, find_repository(path));
    for (const auto& args : tries) {
        if (!repository) break;
        auto out = run_git(*repository, args);
        if (out && !trim_whitespace(*out).empty()) return Json(std::move(*out));
    }
    // A file git does not track is read here, so it must not be a link to a file elsewhere.
    if (!resolves_inside(full, path)) return fail(kOutside);
    auto diff = new_file_diff(full, file);
    if (!diff) return std::move(diff).take_error();
    return Json(std::move(*diff));
}

}  // namespace corvane::workspace
