// workspace_revert: undoes one changed file of the review.
#include <filesystem>
#include <string>

#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/workspace_commands.hpp"
#include "platform/trash.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "无法还原文件：";

// A relative name that stays below the workspace as written ("a/../../x" and "." do not), and
// whose folder really lies inside it once links are followed. The file itself is not followed:
// a link is undone as the link.
bool names_a_file_inside(const std::string& workspace, const std::string& file) {
    fs::path relative = fs::path(file).lexically_normal();
    if (file.empty() || relative.is_absolute() || relative.empty() || relative == ".") return false;
    if (*relative.begin() == "..") return false;
    return resolves_inside(fs::path(join_path(workspace, file)).parent_path(), workspace);
}

}  // namespace

Result<Json> workspace_revert(HostContext&, const std::string& path, const std::string& file) {
    if (!names_a_file_inside(path, file)) return fail(std::string(kPrefix) + "文件不在工作区内");
    // The name exactly as written: no wildcards, so one file (or one untracked folder) only.
    const std::string pathspec = ":(literal)" + file;
    auto status = run_git(path, {"status", "--porcelain", "-z", "--untracked-files=normal", "--", pathspec});
    if (!status) return fail(kPrefix + status.error());
    auto entries = parse_status(*status);
    if (entries.empty()) return Json(nullptr);  // nothing left to undo

    const bool untracked = entries.front().untracked();
    const bool committed =
        !untracked && try_git(path, {"cat-file", "-e", "HEAD:./" + file}).value_or(GitRun{1}).code == 0;
    if (committed) {
        auto restored = run_git(path, {"restore", "--source=HEAD", "--staged", "--worktree", "--", pathspec});
        if (!restored) return fail(kPrefix + restored.error());
        return Json(nullptr);
    }
    // A file that exists only in the work tree (or was only just added to the index) has no
    // earlier state: it goes to the trash, never straight away.
    if (!untracked) {
        auto unstaged = run_git(path, {"rm", "--cached", "-q", "-r", "--", pathspec});
        if (!unstaged) return fail(kPrefix + unstaged.error());
    }
    std::error_code error;
    const std::string full = join_path(path, file);
    if (!fs::exists(fs::symlink_status(full, error))) return Json(nullptr);
    auto trashed = platform::move_to_trash(full);
    if (!trashed) return fail("无法移到回收站：" + trashed.error());
    return Json(nullptr);
}

}  // namespace corvane::workspace
