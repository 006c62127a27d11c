#pragma once
// The engine runs every agent command through our tool shell: where it is, what the host tells it,
// and whether the sandbox it builds can run on this machine.
#include <optional>
#include <string>

#include "lib/core/user_folders.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"

namespace corvane::engine {

/// "sandbox.json" in the app's data folder: the per-workspace modes.
std::string sandbox_policy_file(const UserFolders& folders);

/// The user's shell when the engine accepts it under our name for it (bash, zsh) and it lies in a
/// system folder, else the system's bash.
struct ShellChoice {
    std::string name;       ///< the tool shell's file name the engine sees
    std::string real_path;  ///< the shell that runs the command inside the sandbox
};
ShellChoice choose_shell(const char* user_shell);

/// The tool shell under `name` beside the executable, else in the build's folder (development).
std::optional<std::string> find_tool_shell(const std::string& executable_dir, const std::string& name);

/// Whether bubblewrap can build a sandbox here; the reason when it cannot. Probed once a run.
struct SandboxAvailability {
    bool available = false;
    std::string reason;
    bool user_namespace = false;  ///< the kernel lets bwrap make a user namespace
};
const SandboxAvailability& sandbox_availability();

/// What the tool shell hides, guards and runs, for this user's folders.
sandbox::ToolShellSettings tool_shell_settings(const UserFolders& folders, const std::string& config_home,
                                               const std::string& real_shell);

}  // namespace corvane::engine
