#pragma once
// How one agent command is confined: which folders it may write, what it cannot see, which rule
// files stay read-only, and the bubblewrap command line that does it.
#include <string>
#include <vector>

#include "lib/sandbox/sandbox_mode.hpp"
#include "lib/sandbox/sandbox_policy.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"

namespace corvane::sandbox {

struct SandboxPlan {
    SandboxMode mode = kDefaultMode;
    std::string workspace;                ///< empty when the folder belongs to no known workspace
    std::string cwd;
    std::vector<std::string> visible;     ///< shown read-only again over the private /tmp
    std::vector<std::string> writable;    ///< bound read-write
    std::vector<std::string> hidden;      ///< replaced by an empty folder (or /dev/null for a file)
    std::vector<std::string> read_only;   ///< rule files that exist: bound read-only over the writable ones
    std::vector<std::string> watched;     ///< rule files that do not exist yet, in a writable place
    bool user_namespace = false;          ///< as the settings say
    std::vector<std::string> pinned;      ///< bound onto themselves: a command cannot move, replace or remove them
    std::vector<std::string> git_dirs;    ///< the git folders known before the command
    bool without_socket_scope = false;    ///< as the settings say
};

/// bwrap's first arguments, the same for every command and for the host's probe: the namespaces,
/// no capabilities, and the system read-only with a /dev, /proc and /tmp of the sandbox's own.
std::vector<std::string> isolation_arguments(bool user_namespace);

/// Tool caches below the home folder that package managers write in "workspace-write".
const std::vector<std::string>& tool_cache_folders();

/// Folders below the home folder, inside those caches, that hold programs tools run later: never writable.
const std::vector<std::string>& programs_in_tool_caches();

/// The engine's rule files a command must not write: its configuration in the workspace and the
/// folders above it. (Git's are found by git_rules.)
std::vector<std::string> rule_paths(const std::string& workspace);

/// The plan for a command started in `cwd`. A folder in no known workspace runs "read-only".
SandboxPlan plan_sandbox(const ToolShellSettings& settings, const Policy& policy, const std::string& cwd,
                         const std::vector<std::string>& bus_sockets);

/// bwrap's arguments (without the program) for the plan, ending with `--` and `command`.
std::vector<std::string> bwrap_arguments(const SandboxPlan& plan, const std::vector<std::string>& command);

/// The socket files named by a D-Bus address ("unix:path=/run/user/1000/bus;…").
std::vector<std::string> bus_socket_paths(const std::string& address);

/// The command's environment ("NAME=value" entries) without the engine's and the app's variables.
/// (The variables the host keeps from its children never reach the engine in the first place.)
std::vector<std::string> tool_environment(const std::vector<std::string>& environment);

/// The one-line hint under a command that failed on a read-only path.
std::string read_only_hint(SandboxMode mode);

/// Whether a command's error output says it met a read-only file system.
bool mentions_read_only(const std::string& output);

}  // namespace corvane::sandbox
