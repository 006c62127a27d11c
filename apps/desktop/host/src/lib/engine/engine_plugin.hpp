#pragma once
// The app's own engine plugin (engine-plugin/index.js, shipped beside the executable): where it is,
// and the entry that loads it from the configuration the host gives the engine.
#include <optional>
#include <string>
#include <vector>

#include "lib/core/json.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"

namespace corvane::engine {

/// The plugin's entry file beside the executable, else in the build's folder (development).
std::optional<std::string> find_engine_plugin(const std::string& executable_dir);

/// Folders the engine's file tools refuse outright: those the sandbox hides from commands (the
/// app's folders, the engine's data, the runtime folders), and /proc and /sys.
std::vector<std::string> refused_folders(const sandbox::ToolShellSettings& settings);

/// The "plugin" entry: [file URL of the entry's real path, {"refuse": folders, "trust": file}]. The
/// trust file holds the workspaces whose own engine configuration the user trusts.
Json engine_plugin_entry(const std::string& entry_file, const std::vector<std::string>& refuse,
                         const std::string& trust_file = "");

}  // namespace corvane::engine
