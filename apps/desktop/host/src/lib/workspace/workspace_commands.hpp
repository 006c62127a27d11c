#pragma once
// Bodies of the workspace, file, shell and desktop commands.
#include <cstddef>
#include <optional>
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// Names only: the changed files without their line counts, which take most of a review's time.
enum class ReviewDepth { Counted, NamesOnly };
Result<Json> workspace_review(HostContext& ctx, const std::string& path, ReviewDepth depth = ReviewDepth::Counted);
Result<Json> workspace_diff(HostContext& ctx, const std::string& path, const std::string& file);
Result<Json> workspace_init_git(HostContext& ctx, const std::string& path);
Result<Json> workspace_files(HostContext& ctx, const std::string& path);
/// One text file for the preview: one in `workspace` (its real target too), or one the user picked.
Result<Json> read_text_file(HostContext& ctx, const std::string& workspace, const std::string& path);

/// Paths workspace_paths gives at most; the reply says "truncated" when it cut the list.
inline constexpr std::size_t kMaxMentionPaths = 200000;

/// Every file of a workspace, and the folders holding them, for the composer's finder: in a
/// repository the files git tracks and the untracked ones it does not ignore, elsewhere a walk that
/// leaves dependency and build folders out. Reply {files, folders, truncated}, sorted.
Result<Json> workspace_paths(HostContext& ctx, const std::string& path);
/// What a mention of `path` (in `workspace`, its real target too) can carry: {folder, size, binary}.
Result<Json> workspace_path_info(HostContext& ctx, const std::string& workspace, const std::string& path);

/// Bytes of each output stream run_command keeps; the reply says "truncated" when it cut one.
inline constexpr std::size_t kCommandOutputLimit = std::size_t{1024} * 1024;

/// Runs `command` through the system's command interpreter ("/bin/sh -c", "cmd /C") in `path`. With
/// an `id`, stop_command can end it meanwhile.
Result<Json> run_command(HostContext& ctx, const std::string& path, const std::string& command,
                         const std::optional<std::string>& id = std::nullopt);
/// Ends the command running under `id` and all it started; true when one was running.
Result<Json> stop_command(HostContext& ctx, const std::string& id);
/// Undoes a changed file of the review: a tracked file goes back to its committed state, a file
/// git does not track (or only just added) goes to the desktop's trash. A folder is undone file by
/// file, each by its own state. Never touches a path outside the workspace.
Result<Json> workspace_revert(HostContext& ctx, const std::string& path, const std::string& file);
Result<Json> open_path(HostContext& ctx, const std::string& path);
Result<Json> reveal_path(HostContext& ctx, const std::string& path);
Result<Json> open_external(HostContext& ctx, const std::string& url);
Result<Json> default_workspace(HostContext& ctx);
Result<Json> save_session_file(HostContext& ctx, const std::string& name, const std::string& content);

/// What installing does when the skill's folder already holds a SKILL.md.
enum class ExistingSkill { Keep, Replace };
inline constexpr const char* kSkillExists = "已有同名技能：";

/// Writes ~/.agents/skills/<sanitised name>/SKILL.md; with ExistingSkill::Keep an existing file
/// fails with kSkillExists + its path, so that the user is asked first.
Result<Json> install_skill(HostContext& ctx, const std::string& name, const std::string& content,
                           ExistingSkill existing = ExistingSkill::Keep);

}  // namespace corvane::workspace
