#pragma once
// What git reads from a repository that can make it run a program: the configuration, the hooks,
// and the files that send it to another git folder (a `.git` file, `commondir`). Found for every
// repository a command could change and the user's git would later open: those from the command's
// folder up, those right below the workspace and the command's folder, and their submodules and
// worktrees.
#include <optional>
#include <string>
#include <vector>

namespace corvane::sandbox {

struct GitRules {
    std::vector<std::string> files;     ///< rule files, present or not
    std::vector<std::string> git_dirs;  ///< the git folders found (canonical)
};

/// The repositories met from `cwd` up and right below `workspace` and `cwd`. Only a git folder
/// inside one of `writable` is searched for submodules and worktrees; the others cannot change.
GitRules git_rules(const std::string& workspace, const std::string& cwd, const std::vector<std::string>& writable);

/// The folders where git looks for a `.git`: `cwd` and those above it, and the folders right below
/// `workspace` and `cwd`.
std::vector<std::string> git_places(const std::string& workspace, const std::string& cwd);

/// The git folder a `.git` entry leads to: the folder itself, a link's target or a "gitdir:" file's.
std::optional<std::string> git_dir_of(const std::string& dot_git);

/// Where `commondir` in `git_dir` points, when there is one.
std::optional<std::string> common_dir_of(const std::string& git_dir);

/// The submodules' git folders below `git_dir`/modules (names may hold "/").
std::vector<std::string> module_dirs(const std::string& git_dir);

/// The linked worktrees' private folders below `git_dir`/worktrees.
std::vector<std::string> worktree_dirs(const std::string& git_dir);

/// A workspace that is a linked worktree: its own git folder (below the repository's "worktrees")
/// and the repository's git folder.
struct LinkedWorktree {
    std::string git_dir;
    std::string common_dir;
};

/// The workspace's git folders when its `.git` file leads to a worktree folder of a repository that
/// lists the workspace as that worktree (its "gitdir" names the workspace's `.git`), as git checks.
std::optional<LinkedWorktree> linked_worktree(const std::string& workspace);

/// What git writes in the repository's git folder for a commit in a linked worktree: the objects,
/// the refs and their logs, and the worktree's own folder (index, HEAD). Never the configuration or
/// the hooks.
std::vector<std::string> worktree_git_writes(const LinkedWorktree& worktree);

/// Whether a configuration key, as `git config --list` spells it, makes git run a program (or read
/// more configuration that could): a hook folder, the file-system monitor, ssh, pagers and editors,
/// filter and diff drivers, signing and credential programs, includes.
bool runs_a_program(const std::string& key);

}  // namespace corvane::sandbox
