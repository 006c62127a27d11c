// workspace_revert: undoes one changed file of the review.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/revert.hpp"
#include "platform/trash.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "无法还原文件：";

// Undoes one entry of git's status by its own state; the entry names it from the repository's
// top, `full` in the file system.
// git replaces a link it restores (and the trash takes the link itself), so a link in the
// workspace is undone as a link wherever it points.
Result<void> revert_entry(const PinnedRepository& repository, const StatusEntry& entry, const std::string& full) {
    const std::string pathspec = ":(top,literal)" + entry.path;
    const bool committed = !entry.untracked() &&
                           try_git(repository, {"cat-file", "-e", "HEAD:" + entry.path}).value_or(GitRun{1}).code == 0;
    if (committed) {
        auto restored = run_git(repository, {"restore", "--source=HEAD", "--staged", "--worktree", "--", pathspec});
        if (!restored) return fail(kPrefix + restored.error());
        return {};
    }
    // A file that exists only in the work tree (or was only just added to the index) has no
    // earlier state: it goes to the trash, never straight away.
    if (!entry.untracked()) {
        auto unstaged = run_git(repository, {"rm", "--cached", "-q", "-r", "--", pathspec});
        if (!unstaged) return fail(kPrefix + unstaged.error());
    }
    std::error_code error;
    if (!fs::exists(fs::symlink_status(utf8_path(full), error))) return {};
    auto trashed = platform::move_to_trash(full);
    if (!trashed) return fail("无法移到回收站：" + trashed.error());
    return {};
}

}  // namespace

Result<Json> workspace_revert(HostContext&, const std::string& path, const std::string& file) {
    if (!names_a_file_inside(path, file)) return fail(std::string(kPrefix) + "文件不在工作区内");
    auto found = find_repository(path);
    if (!found) return fail(kPrefix + found.error());
    if (!*found) return fail(std::string(kPrefix) + "工作区不是 git 仓库");
    const PinnedRepository& repository = **found;
    std::string prefix;
    if (auto shown = run_git(repository, {"rev-parse", "--show-prefix"})) prefix = trim_whitespace(*shown);
    // The name exactly as written: no wildcards. A folder is undone entry by entry, each by its
    // own state, so a tracked file in it never goes to the trash and a new one never to HEAD;
    // a folder git lists as wholly untracked is one entry.
    const std::string pathspec = ":(literal)" + file;
    auto status = run_git(repository, {"status", "--porcelain", "-z", "--untracked-files=normal", "--", pathspec});
    if (!status) return fail(kPrefix + status.error());
    std::vector<std::pair<StatusEntry, std::string>> entries;
    for (auto& entry : parse_status(*status)) {
        // Status names paths from the top; the pathspec keeps them below the workspace.
        if (!entry.path.starts_with(prefix)) continue;
        std::string relative = entry.path.substr(prefix.size());
        if (relative.ends_with('/')) relative.pop_back();  // a wholly untracked folder
        std::string full = join_path(path, relative);
        entries.emplace_back(std::move(entry), std::move(full));
    }
    // A folder is undone entry by entry, and each entry's own folder must really lie inside the
    // workspace too: all are checked before any is written.
    for (const auto& [entry, full] : entries) {
        if (!resolves_inside(utf8_path(full).parent_path(), utf8_path(path))) {
            return fail(std::string(kPrefix) + "文件不在工作区内");
        }
    }
    for (const auto& [entry, full] : entries) CORVANE_TRY_VOID(revert_entry(repository, entry, full));
    return Json(nullptr);
}

}  // namespace corvane::workspace
