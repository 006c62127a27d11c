#pragma once
// The per-workspace sandbox modes, kept by the host in a file of the app's data folder (which no
// sandboxed command can see) and read by the tool shell before each command.
#include <map>
#include <optional>
#include <string>

#include "lib/core/json.hpp"
#include "lib/sandbox/sandbox_mode.hpp"

namespace corvane::sandbox {

/// Workspace folder (canonical, no trailing slash) → mode.
using Policy = std::map<std::string, SandboxMode>;

/// The policy file's content: {"workspaces": {"<folder>": "<mode>"}}. Unknown modes are skipped.
Policy policy_from_json(const Json& json);
Json policy_to_json(const Policy& policy);

/// Reads the file; a missing or unreadable one is an empty policy.
Policy read_policy_file(const std::string& path);

/// The folder with symlinks, "." and ".." resolved as far as it exists, without a trailing slash.
std::string canonical_folder(const std::string& path);

struct WorkspaceMode {
    std::string workspace;
    SandboxMode mode;
};

/// The innermost workspace holding `folder` (canonical), if any.
std::optional<WorkspaceMode> workspace_of(const Policy& policy, const std::string& folder);

/// Whether `path` is `root` or lies below it (both canonical).
bool is_within(const std::string& path, const std::string& root);

}  // namespace corvane::sandbox
