#pragma once
// The per-user places of the engine: its folder under the app data directory, the
// configuration and database files in it, the private file it reads the gateway key from, and
// the configuration home handed to it.
#include <string>

#include "lib/core/result.hpp"
#include "lib/core/user_folders.hpp"

namespace corvane::engine {

struct EnginePaths {
    std::string folder;       ///< app data directory + "opencode"
    std::string config_file;  ///< folder + "opencode.json"
    std::string db_file;      ///< folder + "opencode.db"
    std::string key_folder;   ///< the user's runtime (memory) folder when known, else folder + "private"
    std::string key_file;     ///< key_folder + "gateway-key"
};

/// Fails when the app data directory is unknown.
Result<EnginePaths> engine_paths(const UserFolders& folders);

/// Removes a gateway key an earlier run left behind (one killed before it could), wherever that
/// run kept it. The host runs it at start.
void remove_leftover_gateway_keys(const UserFolders& folders);

/// Creates the engine folder and its missing parents; failures carry the system's description.
Result<void> create_engine_folder(const EnginePaths& paths);

/// The engine's XDG_CONFIG_HOME: the user's ".config", so it shares the global configuration of
/// an engine the user runs directly; without a home the engine folder's "xdg", else ".".
std::string engine_config_home(const UserFolders& folders);

}  // namespace corvane::engine
