#pragma once
// Runs git in a folder and waits for it; no time-out.
#include <optional>
#include <string>
#include <vector>

#include "lib/core/result.hpp"

namespace corvane::workspace {

struct GitRun {
    int code = 0;
    std::string out;  ///< standard output, decoded (U+FFFD for invalid bytes)
    std::string err;  ///< standard error, decoded
};

/// The git every run starts, found once. Tests may point it elsewhere before any git runs.
std::string& git_program();

/// A repository named to git outright (GIT_DIR and GIT_WORK_TREE), so neither git's own search nor
/// the repository's configuration (core.worktree) decides which files a run reads and writes.
struct PinnedRepository {
    std::string folder;     ///< where git runs: the workspace
    std::string git_dir;    ///< the repository's git directory
    std::string work_tree;  ///< the folder holding its ".git": the workspace or one above it
};

/// Starts git and collects both streams; nothing when git cannot be started.
std::optional<GitRun> try_git(const PinnedRepository& repository, const std::vector<std::string>& args);

/// The runner: fails with "无法执行 git：" + the system text when git cannot start, with git's
/// trimmed standard error on a non-zero exit, and otherwise gives standard output untrimmed.
Result<std::string> run_git(const PinnedRepository& repository, const std::vector<std::string>& args);

/// The same with the index git reads and writes in another file (GIT_INDEX_FILE): a commit of the
/// work tree as it stands is built there without touching the repository's own index.
Result<std::string> run_git_with_index(const PinnedRepository& repository, const std::string& index_file,
                                       const std::vector<std::string>& args);

/// What a run that reaches out of the machine (a push) adds: configuration given as git's own
/// command-line settings (they win over every file) and variables of its environment.
struct GitExtras {
    std::vector<std::pair<std::string, std::string>> config;
    std::vector<std::pair<std::string, std::string>> env;
};

/// The runner with `extras` added to its own settings.
Result<std::string> run_git(const PinnedRepository& repository, const std::vector<std::string>& args,
                            const GitExtras& extras);

/// For runs that name their repository in their arguments ("--git-dir") or make one ("init"):
/// git in `folder` with no repository given by the environment.
Result<std::string> run_git(const std::string& folder, const std::vector<std::string>& args);

}  // namespace corvane::workspace
