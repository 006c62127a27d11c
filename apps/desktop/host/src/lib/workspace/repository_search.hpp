#pragma once
// Which repository a workspace lies in, found by the host itself: git is then told outright.
#include <optional>
#include <string>

#include "lib/core/result.hpp"
#include "lib/workspace/git_runner.hpp"

namespace corvane::workspace {

/// The repository of the nearest ".git" in the workspace or a folder above it (a folder, or a
/// linked worktree's or submodule's "gitdir:" file); its work tree is the folder holding that
/// ".git". Nothing for a plain folder. Fails when the repository's own configuration puts its work
/// tree elsewhere (core.worktree), since git would then read and write files outside the workspace.
Result<std::optional<PinnedRepository>> find_repository(const std::string& workspace);

}  // namespace corvane::workspace
