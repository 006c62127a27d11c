// workspace_diff: git's diff of one file, or a diff made here for a file git does not track.
#include <string>

#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/new_file_diff.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/workspace_commands.hpp"

namespace corvane::workspace {

Result<Json> workspace_diff(HostContext&, const std::string& path, const std::string& file) {
    const std::vector<std::string> tries[3] = {
        {"diff", "HEAD", "--no-color", "--", file},
        {"diff", "--no-color", "--", file},
        {"diff", "--cached", "--no-color", "--", file},
    };
    for (const auto& args : tries) {
        auto out = run_git(path, args);
        if (out && !trim_whitespace(*out).empty()) return Json(std::move(*out));
    }
    auto diff = new_file_diff(join_path(path, file), file);
    if (!diff) return std::move(diff).take_error();
    return Json(std::move(*diff));
}

}  // namespace corvane::workspace
