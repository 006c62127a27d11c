#pragma once
// Bodies of workspace_paths and workspace_path_info, for the composer's finder.
#include <cstddef>
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// Paths workspace_paths gives at most; the reply says "truncated" when it cut the list.
inline constexpr std::size_t kMaxMentionPaths = 200000;

/// Every file of a workspace, and the folders holding them, for the composer's finder: in a
/// repository the files git tracks and the untracked ones it does not ignore, elsewhere a walk that
/// leaves dependency and build folders out. Reply {files, folders, truncated}, sorted.
Result<Json> workspace_paths(HostContext& ctx, const std::string& path);
/// What a mention of `file` (relative to `workspace`, its real target too) can carry: {folder, size, binary}.
Result<Json> workspace_path_info(HostContext& ctx, const std::string& workspace, const std::string& file);

}  // namespace corvane::workspace
