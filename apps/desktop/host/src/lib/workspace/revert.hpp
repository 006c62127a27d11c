#pragma once
// The body of workspace_revert.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// Undoes a changed file of the review: a tracked file goes back to its committed state, a file
/// git does not track (or only just added) goes to the desktop's trash. A folder is undone file by
/// file, each by its own state. Never touches a path outside the workspace.
Result<Json> workspace_revert(HostContext& ctx, const std::string& path, const std::string& file);

}  // namespace corvane::workspace
