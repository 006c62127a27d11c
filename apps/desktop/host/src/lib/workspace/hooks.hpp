#pragma once
// The repository's hooks and the user's leave to run them. The review never runs them; a commit
// the user makes runs them once the user has allowed this repository's hooks as they are now.
// The leave is kept in the app's data folder (hidden from the agent's commands) with a digest of
// the hooks, so a changed hook asks again.
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/workspace/git_runner.hpp"

namespace corvane::workspace {

struct RepositoryHooks {
    std::string folder;              ///< where git would look for them; "" when it cannot be read
    std::vector<std::string> names;  ///< the hooks git would run, by file name, sorted
    std::string digest;              ///< of every file in the folder; "" without hooks
    std::string key;                 ///< the repository, as the leave is kept under it
};

RepositoryHooks repository_hooks(const PinnedRepository& repository);

/// Whether the user has allowed these hooks, as they are now.
bool hooks_allowed(const HostContext& ctx, const RepositoryHooks& hooks);

/// {hooks, digest, allowed} for the workspace's repository.
Result<Json> workspace_hooks(HostContext& ctx, const std::string& path);

/// Allows the hooks of `digest`; refused when they changed since.
Result<Json> workspace_hooks_allow(HostContext& ctx, const std::string& path, const std::string& digest);

}  // namespace corvane::workspace
