#pragma once
// What a push the user starts may run. It leaves the sandbox with the user's own credentials and
// SSH agent, so the programs the user's own configuration names (credential helpers, an SSH
// command) keep working; the programs a repository's own configuration (.git/config and what it
// includes) names are replaced by the user's, or by git's defaults.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/result.hpp"
#include "lib/workspace/git_runner.hpp"

namespace corvane::workspace {

struct ConfigEntry {
    std::string scope;  ///< git's: system, global, local, worktree, command
    std::string key;    ///< as git lists it: section and name in lower case
    std::string value;
};

/// Reads `git config --show-scope -z --list`.
std::vector<ConfigEntry> parse_config_listing(std::string_view listing);

struct PushSettings {
    GitExtras extras;
    /// The repository's keys that were set aside, for the user to see.
    std::vector<std::string> ignored;
};

/// The settings a push runs with. `has_env` says whether the host's environment sets a variable
/// (the user's own choice, which git prefers to any file). Fails when the repository's own
/// configuration hands the remote to a program of its choosing (remote.<name>.vcs).
Result<PushSettings> push_settings(const std::vector<ConfigEntry>& entries,
                                   const std::function<bool(const char*)>& has_env);

}  // namespace corvane::workspace
