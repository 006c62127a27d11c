#pragma once
// What engine configuration a workspace ships (opencode.json, opencode.jsonc and .opencode/ in the
// folder and the folders above it, as far as the engine looks), read without running any of it,
// and one digest of those files, so that trust given to them is lost when any of them changes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/core/json.hpp"

namespace corvane::engine {

inline constexpr std::uintmax_t kMaxConfigFileBytes = std::uintmax_t{1024} * 1024;
inline constexpr std::size_t kMaxConfigFiles = 2000;

struct McpEntry {
    std::string name;
    std::string command;  ///< a local server's whole command line, or a remote server's address
};

struct WorkspaceEngineConfig {
    std::vector<std::string> files;  ///< every file the digest covers, absolute
    std::vector<std::string> plugins;
    std::vector<McpEntry> mcp;
    std::vector<std::string> permissions;  ///< "bash: allow", "bash git *: allow", …
    std::vector<std::string> agents;
    std::vector<std::string> commands;
    std::vector<std::string> other_settings;  ///< other top-level members, by name
    std::vector<std::string> unreadable;      ///< configuration files that do not parse
    std::string digest;                       ///< empty when `files` is
    /// Per file: the SHA-256 of its content, or "link:" and the link's target; what the app's
    /// engine plugin checks again before it loads a trusted workspace's files.
    std::vector<std::pair<std::string, std::string>> fingerprints;
};

/// Reads the configuration the engine would load for `workspace`: opencode.json(c) and .opencode/
/// in the folder and each folder above it up to the repository's top (the folder holding .git), or
/// to the root outside a repository. The user's own ~/.opencode is not among them. Only regular
/// files are opened, none larger than kMaxConfigFileBytes; a link is covered by its target's name.
WorkspaceEngineConfig read_workspace_engine_config(const std::string& workspace, const std::string& home);

/// Comments and trailing commas removed, strings untouched: what the engine accepts in these files.
std::string strip_jsonc(std::string_view text);

/// {files, plugins, mcp: [{name, command}], permissions, agents, commands, other_settings,
/// unreadable, digest, holds}.
Json to_json(const WorkspaceEngineConfig& config);

}  // namespace corvane::engine
