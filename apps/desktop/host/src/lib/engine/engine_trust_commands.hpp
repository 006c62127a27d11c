#pragma once
// Whether the user trusts a workspace's own engine configuration. The choice is kept per workspace
// with the digest of the files it was made for, in the app's data folder, which no command the
// agent runs can see or write; a change of any file asks again.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::engine {

inline constexpr const char* kEngineConfigChanged = "工作区的 OpenCode 配置已更改，请重新确认";

/// The file the choices are kept in.
std::string engine_trust_file(const UserFolders& folders);

/// What the workspace's engine configuration holds (see to_json of WorkspaceEngineConfig) and
/// {workspace, decided, trusted}: decided when a choice was made for these very files.
Result<Json> engine_config_status(HostContext& ctx, const std::string& workspace);

/// Keeps the choice for the files of `digest`; refused when they have changed since. Replies as
/// engine_config_status.
Result<Json> engine_config_trust(HostContext& ctx, const std::string& workspace, const std::string& digest,
                                 bool trusted);

}  // namespace corvane::engine
