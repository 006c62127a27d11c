#pragma once
// What the agent's commands may write, chosen per workspace. Every mode keeps the engine's
// password, the app's folders, the session bus and the rules the agent runs under out of reach.
#include <optional>
#include <string>
#include <string_view>

namespace corvane::sandbox {

enum class SandboxMode {
    WorkspaceWrite,  ///< the workspace, a private /tmp and the usual tool caches
    ReadOnly,        ///< a private /tmp alone
    FullAccess,      ///< the whole home folder and the workspace
};

inline constexpr SandboxMode kDefaultMode = SandboxMode::WorkspaceWrite;

/// "workspace-write", "read-only", "full-access": the names in the policy file and on the bridge.
std::string_view mode_name(SandboxMode mode);
std::optional<SandboxMode> parse_mode(std::string_view name);

}  // namespace corvane::sandbox
