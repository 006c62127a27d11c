#pragma once
// The header's branch chip: the branch and how it stands against its upstream, making and
// switching branches, and pushing. Every run goes through the hardened git runner.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// {branch, detached, upstream, ahead, behind, branches, remote, remote_url, default_branch}:
/// ahead and behind count commits against the upstream (0 without one); remote is the upstream's
/// remote, else the one a first push would go to ("" when the repository has none); remote_url
/// its push address; default_branch the remote's own (its HEAD), "" when unknown.
Result<Json> workspace_branches(HostContext& ctx, const std::string& path);

/// Makes a branch at HEAD and switches to it; the uncommitted changes come along.
Result<Json> workspace_branch_create(HostContext& ctx, const std::string& path, const std::string& name);

/// Switches to a local branch. Refused, with nothing changed, when an uncommitted change is in a
/// file that differs between the two branches.
Result<Json> workspace_branch_switch(HostContext& ctx, const std::string& path, const std::string& name);

/// Pushes the current branch to its upstream, or to the remote of a first push, setting the
/// upstream. Runs with the user's own credentials and SSH agent; programs the repository's own
/// configuration names are not run (see push_settings). Reply {remote, branch, ignored}.
Result<Json> workspace_push(HostContext& ctx, const std::string& path);

}  // namespace corvane::workspace
