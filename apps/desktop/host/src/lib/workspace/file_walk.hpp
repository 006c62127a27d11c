#pragma once
// The body of workspace_files.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

Result<Json> workspace_files(HostContext& ctx, const std::string& path);

}  // namespace corvane::workspace
