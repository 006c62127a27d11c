#pragma once
// After a command: what it made of the rules the sandbox could not hold by a mount is undone.
#include <string>
#include <vector>

#include "lib/sandbox/sandbox_plan.hpp"

namespace corvane::tool_shell {

/// Moves aside each rule file the command created, and takes from each repository it made or
/// re-pointed (a new `.git`, submodule or worktree) what would make git run a program: hooks other
/// than git's samples, and configuration keys naming a program. Returns what was undone, one
/// phrase each.
std::vector<std::string> undo_rule_changes(const sandbox::SandboxPlan& plan);

/// The one line under the command naming what was undone and why.
std::string undone_line(const std::vector<std::string>& undone);

/// Whether the command's error output says it met a mount point (a pinned folder).
bool mentions_busy(const std::string& output);

/// The line under a command that failed to move or remove a pinned folder.
std::string busy_hint();

}  // namespace corvane::tool_shell
