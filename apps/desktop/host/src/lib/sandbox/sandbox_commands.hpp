#pragma once
// The page's view of the agent's sandbox: the mode of a workspace, changing it, and whether the
// sandbox runs on this machine at all. Built into the engine's library, not the rules' one beside
// it, which the tool shell links alone: these bodies write the engine's files and ask its tool
// shell whether the sandbox runs here.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::sandbox {

inline constexpr const char* kUnknownSandboxMode = "未知的沙箱模式";

/// {workspace, mode, available, reason} for the folder. A workspace seen for the first time is
/// recorded with the default mode: commands in a folder of no recorded workspace run read-only.
Result<Json> sandbox_status(HostContext& ctx, const std::string& workspace);

/// Records the mode ("workspace-write", "read-only", "full-access"); replies as sandbox_status.
Result<Json> sandbox_set_mode(HostContext& ctx, const std::string& workspace, const std::string& mode);

}  // namespace corvane::sandbox
