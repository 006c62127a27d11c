#pragma once
// Conversations in worktrees of their own: a linked worktree on a new branch "corvane/<name>",
// merged back into the branch it came from, listed, removed and pruned. Every step runs the
// system's git through the hardened runner, pinned to the repository the host found itself.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// The prefix of every branch the app makes for a worktree.
inline constexpr const char* kWorktreeBranchPrefix = "corvane/";

/// Where the app keeps its worktrees: beside its data folder, never inside it (the sandbox hides
/// that one) and never inside the repository.
std::string worktrees_root(const HostContext& ctx);

/// A new worktree of the repository holding `path`, on a new branch from its current HEAD that
/// tracks the branch checked out there. Reply {path, branch, base, repository}.
Result<Json> worktree_create(HostContext& ctx, const std::string& path);

/// Whether worktrees can be made from `path`, and the app's worktrees of its repository. Reply
/// {available, reason, repository, worktrees: [{path, branch, base, missing}]}.
Result<Json> worktree_list(HostContext& ctx, const std::string& path);

/// What removing the worktree at `path` would drop: {branch, base, uncommitted (files), unmerged
/// (commits no other branch holds)}.
Result<Json> worktree_status(HostContext& ctx, const std::string& path);

/// Merges the worktree at `path`, as it stands (uncommitted changes too), into its base branch
/// where that branch is checked out. Refused when that checkout has uncommitted changes in files
/// the merge touches. Reply {merged: true, commit} or {merged: false, conflicts: [...]}, the
/// conflicts left in the base checkout until worktree_merge_abort.
Result<Json> worktree_merge(HostContext& ctx, const std::string& path);

/// Ends a conflicted merge of the worktree at `path`: the base checkout as it was before.
Result<Json> worktree_merge_abort(HostContext& ctx, const std::string& path);

/// Removes the worktree at `path` with its uncommitted changes, and its branch.
Result<Json> worktree_remove(HostContext& ctx, const std::string& path);

/// Forgets the worktrees of the repository holding `path` whose folders are gone ("git worktree
/// prune"); their branches stay.
Result<Json> worktree_prune(HostContext& ctx, const std::string& path);

}  // namespace corvane::workspace
