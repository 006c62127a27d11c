#pragma once
// The body of workspace_diff.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

Result<Json> workspace_diff(HostContext& ctx, const std::string& path, const std::string& file);

}  // namespace corvane::workspace
