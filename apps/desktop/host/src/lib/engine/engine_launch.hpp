#pragma once
// How one engine child is started: a fresh loopback port and password, the private file holding
// the gateway key, its command line and the variables added to the host's environment.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/engine/engine_paths.hpp"

namespace corvane::engine {

/// A port that is free on 127.0.0.1 at this moment (the engine binds it a moment later).
Result<std::uint16_t> pick_free_port();

/// 24 bytes from the OS's secure source as 48 lowercase hex digits.
Result<std::string> make_engine_password();

/// `serve` on loopback, allowing cross-origin requests from `page_origins` only.
std::vector<std::string> engine_command_line(const std::string& program, std::uint16_t port,
                                             const std::vector<std::string>& page_origins);

/// Writes the key, readable by the user alone, to `paths.key_file` in a folder only the user can
/// enter (created when missing). Failures carry the system's description.
Result<void> write_gateway_key(const EnginePaths& paths, const std::string& key);

/// Deletes the key file, if any; never fails.
void remove_gateway_key(const EnginePaths& paths);

struct EngineEnvironment {
    const EnginePaths& paths;
    std::string config_home;
    std::string password;
    std::string tool_shell;           ///< the shell the engine runs agent commands through
    std::string tool_shell_settings;  ///< what that shell hides and guards (JSON)
    Json plugin;                      ///< the entry that loads the app's engine plugin
};

/// Added to (and overriding) the host's own environment for the child only. The gateway key is
/// not among them. Every command the agent runs goes through the tool shell, which removes the
/// engine's password and these settings before the command starts; the shell is named in the
/// configuration given by the environment, which the engine reads after the workspace's files, so
/// a workspace cannot switch it off. The app's engine plugin is loaded from there too.
std::vector<std::pair<std::string, std::string>> engine_environment(const EngineEnvironment& env);

}  // namespace corvane::engine
