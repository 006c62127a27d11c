#pragma once
// What the host tells the tool shell, through one variable of the engine's environment that the
// tool shell removes before anything runs.
#include <optional>
#include <string>
#include <vector>

#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/sandbox/hidden_places.hpp"

namespace corvane::sandbox {

inline constexpr const char* kSettingsVariable = "CORVANE_SANDBOX";

struct ToolShellSettings {
    std::string policy_file;             ///< the per-workspace modes
    std::string real_shell;              ///< the shell that runs the command, e.g. "/bin/bash"
    std::string home;                    ///< the user's home folder
    std::vector<std::string> hide;       ///< folders (or sockets) replaced by empty ones
    std::vector<std::string> protect;    ///< kept read-only in every mode
    /// The folders programs are run from (PATH's and the system's): never writable in any mode, so
    /// no command plants a program that the host, the terminal tab or the user runs later.
    std::vector<std::string> program_folders;
    Places places;                       ///< the hidden folders and their parents when the app started
    std::optional<std::string> unavailable;  ///< why the sandbox cannot run here
    /// Run as on a kernel without Landlock's scopes (before 6.12), for tests of what stands in for them.
    bool without_socket_scope = false;
    bool user_namespace = false;             ///< the sandbox gets a user namespace of its own (the kernel allows one)
};

Json settings_to_json(const ToolShellSettings& settings);
Result<ToolShellSettings> parse_settings(const std::string& text);

}  // namespace corvane::sandbox
