#pragma once
// The body of workspace_init_git.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

Result<Json> workspace_init_git(HostContext& ctx, const std::string& path);

}  // namespace corvane::workspace
