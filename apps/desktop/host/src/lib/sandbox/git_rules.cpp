/*
 * Finds the git folders a command could reach and the paths in and around them that steer git.
 * git_rules passes each folder from git_places to one Finder, which resolves its `.git` entry and
 * recurses through common folders, submodules and worktrees, gathering everything in a single
 * GitRules. The list of git folders doubles as the record of what was already visited.
 * linked_worktree and worktree_git_writes reuse the same lookups to tell which folders a commit in
 * a linked worktree writes to, while runs_a_program judges configuration keys by their text alone.
 */
#include "lib/sandbox/git_rules.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::sandbox {
namespace fs = std::filesystem;
namespace {

// Folders below the workspace or the command's folder looked at for a repository of their own.
constexpr std::size_t kChildrenLooked = 1000;

// Only an ordinary file is opened: a command could leave a pipe in a git folder, and opening one
// waits for a writer, which would hold every later command.
bool regular(const std::string& path) {
    // Follows links, unlike type_of; a path that cannot be examined counts as not regular.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Empty when the file is missing, is not an ordinary file or starts with a blank line, so callers
// take an empty result as "names nothing".
std::string first_line(const std::string& path) {
    if (!regular(path)) return {};
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Looks at the entry itself, so a link is reported as a link and not as what it points to. The
// error overload keeps a missing or unreadable path from throwing.
fs::file_type type_of(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// A relative target counts from the folder given as `base`, not from the process's current folder.
std::string resolved(const fs::path& base, const std::string& target) {
    return canonical_folder((fs::path(target).is_absolute() ? fs::path(target) : base / target).string());
}

void add_unique(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A submodule's work tree, from `core.worktree` in its configuration (which git wrote).
std::optional<std::string> module_work_tree(const std::string& git_dir) {
    if (!regular(git_dir + "/config")) return std::nullopt;
    std::ifstream in(git_dir + "/config", std::ios::binary);
    std::string line;
    bool in_core = false;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line = line.substr(start);
        if (line.front() == '[') {
            // Each section header switches the flag, so a `worktree` line under another section is
            // passed over.
            in_core = line.starts_with("[core]");
        } else if (in_core && line.starts_with("worktree")) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string value = line.substr(line.find_first_not_of(" \t", equals + 1));
            while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
            // A relative value counts from the module's git folder: "../../../lib" in
            // /r/.git/modules/lib leads to /r/lib.
            if (!value.empty()) return resolved(git_dir, value);
        }
    }
    return std::nullopt;
}

// Keeps references only, so the rules and the writable list must outlive it. `git_dirs` stays free
// of duplicates, but `files` may hold a path twice when a worktree is reached from both sides.
class Finder {
public:
    Finder(GitRules& rules, const std::vector<std::string>& writable) : rules_(rules), writable_(writable) {}

    void dot_git_at(const std::string& folder) {
        const std::string dot_git = folder + "/.git";
        // A `.git` file is a rule file itself, since rewriting it sends git to another folder. It
        // is listed even when it leads nowhere.
        if (type_of(dot_git) == fs::file_type::regular) rules_.files.push_back(dot_git);
        if (auto git_dir = git_dir_of(dot_git)) add_git_dir(*git_dir, 0);
    }

private:
    bool changeable(const std::string& path) const {
        return std::any_of(writable_.begin(), writable_.end(), [&](const auto& root) { return is_within(path, root); });
    }

    void add_git_dir(const std::string& git_dir, int depth) {
        // Stops cycles, such as a `commondir` that leads back to its own folder, and keeps a
        // shared repository from being searched once per place.
        if (std::find(rules_.git_dirs.begin(), rules_.git_dirs.end(), git_dir) != rules_.git_dirs.end()) return;
        rules_.git_dirs.push_back(git_dir);
        // The folder is recorded before this check, so one outside the writable roots still
        // appears in `git_dirs`. Depths 0 to 4 are searched; a folder at depth 5 is only recorded.
        if (!changeable(git_dir) || depth > 4) return;
        // Listed without checking that they exist, because creating one, for instance a
        // `commondir`, changes what git reads just as editing it does.
        for (const char* name : {"config", "config.worktree", "hooks", "commondir"}) {
            rules_.files.push_back(git_dir + "/" + name);
        }
        if (auto common = common_dir_of(git_dir)) {
            // A worktree's folder: `gitdir` names the work tree git checks it out to.
            rules_.files.push_back(git_dir + "/gitdir");
            // From a linked worktree this reaches the main repository, whose configuration and
            // hooks git uses for the worktree too.
            add_git_dir(*common, depth + 1);
        }
        for (const auto& module : module_dirs(git_dir)) {
            add_git_dir(module, depth + 1);
            // The submodule's `.git` file in the superproject's work tree leads git there.
            if (auto work_tree = module_work_tree(module)) {
                if (type_of(*work_tree + "/.git") == fs::file_type::regular) rules_.files.push_back(*work_tree + "/.git");
            }
        }
        for (const auto& worktree : worktree_dirs(git_dir)) {
            // Worktree folders are recorded but not recursed into: their common folder is the one
            // being searched here.
            add_unique(rules_.git_dirs, worktree);
            for (const char* name : {"config.worktree", "commondir", "gitdir"}) {
                rules_.files.push_back(worktree + "/" + name);
            }
            // `gitdir` names the linked worktree's `.git` file.
            const std::string linked = first_line(worktree + "/gitdir");
            if (!linked.empty() && type_of(linked) == fs::file_type::regular) rules_.files.push_back(linked);
        }
    }

    GitRules& rules_;
    const std::vector<std::string>& writable_;
};

}  // namespace

// Gives nothing when the entry is missing or is a file without a "gitdir:" line.
std::optional<std::string> git_dir_of(const std::string& dot_git) {
    switch (type_of(dot_git)) {
        case fs::file_type::directory:
            return canonical_folder(dot_git);
        case fs::file_type::symlink: {
            std::error_code error;
            if (!fs::is_directory(dot_git, error)) return std::nullopt;
            return canonical_folder(dot_git);
        }
        case fs::file_type::regular: {
            const std::string line = first_line(dot_git);
            if (!line.starts_with("gitdir:")) return std::nullopt;
            // 7 is the length of "gitdir:". From "gitdir: ../.git/modules/lib" the rest,
            // "../.git/modules/lib", is resolved against the folder that holds the `.git` file.
            const auto start = line.find_first_not_of(" \t", 7);
            if (start == std::string::npos) return std::nullopt;
            return resolved(fs::path(dot_git).parent_path(), line.substr(start));
        }
        default:
            return std::nullopt;
    }
}

std::optional<std::string> common_dir_of(const std::string& git_dir) {
    const std::string path = git_dir + "/commondir";
    if (type_of(path) != fs::file_type::regular) return std::nullopt;
    const std::string line = first_line(path);
    if (line.empty()) return std::nullopt;
    return resolved(git_dir, line);
}

// Walks the tree with a stack of its own and does not descend into a module once found;
// add_git_dir searches that one for nested submodules.
std::vector<std::string> module_dirs(const std::string& git_dir) {
    std::vector<std::string> found;
    std::vector<std::pair<fs::path, int>> pending = {{fs::path(git_dir) / "modules", 0}};
    while (!pending.empty()) {
        // A copy, not a reference: the entry is popped next, and later additions may move the
        // vector's storage.
        auto [folder, depth] = pending.back();
        pending.pop_back();
        std::error_code error;
        // A missing folder sets `error` on opening, so the loop body never runs.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->symlink_status(error).type() != fs::file_type::directory) continue;
            // A git folder has a HEAD; anything else is a part of a module's name with a "/".
            if (type_of(it->path() / "HEAD") != fs::file_type::not_found) {
                found.push_back(canonical_folder(it->path().string()));
            } else if (depth < 3) {
                // For a module named "libs/zlib", "libs" has no HEAD and is queued at depth 1,
                // then "zlib" is found inside it. The limit allows names of up to four parts.
                pending.emplace_back(it->path(), depth + 1);
            }
        }
    }
    return found;
}

std::vector<std::string> worktree_dirs(const std::string& git_dir) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(git_dir) / "worktrees", error), end; !error && it != end;
         it.increment(error)) {
        if (it->symlink_status(error).type() == fs::file_type::directory) {
            found.push_back(canonical_folder(it->path().string()));
        }
    }
    return found;
}

std::vector<std::string> git_places(const std::string& workspace, const std::string& cwd) {
    std::vector<std::string> places;
    for (fs::path folder(cwd);; folder = folder.parent_path()) {
        add_unique(places, folder.string());
        // The root is its own parent, so the walk must stop here. From /home/u it adds /home/u,
        // /home and /.
        if (!folder.has_relative_path()) break;
    }
    for (const std::string& parent : {workspace, cwd}) {
        if (parent.empty()) continue;
        std::error_code error;
        std::size_t looked = 0;
        // The limit counts every entry, files included, and starts afresh for each parent.
        for (fs::directory_iterator it(parent, error), end; !error && it != end && looked < kChildrenLooked;
             it.increment(error), ++looked) {
            if (it->symlink_status(error).type() == fs::file_type::directory) add_unique(places, it->path().string());
        }
    }
    return places;
}

GitRules git_rules(const std::string& workspace, const std::string& cwd, const std::vector<std::string>& writable) {
    GitRules rules;
    Finder finder(rules, writable);
    for (const auto& place : git_places(workspace, cwd)) finder.dot_git_at(place);
    return rules;
}

std::optional<LinkedWorktree> linked_worktree(const std::string& workspace) {
    const std::string dot_git = workspace + "/.git";
    // Only a `.git` file can mark a linked worktree; a main work tree with a `.git` folder ends
    // here.
    if (type_of(dot_git) != fs::file_type::regular) return std::nullopt;
    auto git_dir = git_dir_of(dot_git);
    if (!git_dir) return std::nullopt;
    auto common = common_dir_of(*git_dir);
    // The folder must also lie below the common folder's "worktrees", so a `commondir` file alone
    // is not enough.
    if (!common || !is_within(*git_dir, *common + "/worktrees")) return std::nullopt;
    // The repository's own word that this is its worktree; a `.git` file alone could name any
    // repository of the user's.
    const std::string back = first_line(*git_dir + "/gitdir");
    if (back.empty() || canonical_folder(back) != canonical_folder(dot_git)) return std::nullopt;
    return LinkedWorktree{*git_dir, *common};
}

std::vector<std::string> worktree_git_writes(const LinkedWorktree& worktree) {
    std::vector<std::string> folders = {worktree.git_dir};
    for (const char* name : {"objects", "refs", "logs"}) {
        const std::string folder = worktree.common_dir + "/" + name;
        // Folders that do not exist, such as "logs" in a repository without any, are left out of
        // the result.
        if (type_of(folder) == fs::file_type::directory) folders.push_back(folder);
    }
    return folders;
}

bool runs_a_program(const std::string& key) {
    std::string lower = key;
    // Taking unsigned char matters: tolower is undefined for negative values, which plain char can
    // give for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string section = lower.substr(0, lower.find('.'));
    // Cutting at the first and last dot leaves out the middle part, which may hold dots:
    // "remote.my.host.uploadpack" gives "remote" and "uploadpack". A key without a dot is both
    // section and name.
    const std::string name = lower.substr(lower.rfind('.') + 1);
    // Whole sections whose entries name programs, or more configuration to read.
    static const char* const kSections[] = {"filter", "diff",     "include",   "includeif", "merge",
                                            "gpg",    "credential", "difftool", "mergetool", "pager"};
    for (const char* s : kSections) {
        // Any key of such a section counts, so a harmless one like "diff.renames" is reported as
        // well.
        if (section == s) return true;
    }
    static const char* const kKeys[] = {"core.hookspath",  "core.fsmonitor", "core.sshcommand",
                                        "core.pager",      "core.editor",    "core.askpass",
                                        "core.gitproxy",   "core.alternaterefscommand", "sequence.editor",
                                        "uploadpack.packobjectshook"};
    for (const char* k : kKeys) {
        // Compared as a whole key, so other settings of the same section, such as "core.autocrlf",
        // do not match.
        if (lower == k) return true;
    }
    // remote.<name>.uploadpack / receivepack, submodule.<name>.update ("!command"), protocol.<name>.allow (ext::).
    return (section == "remote" && (name == "uploadpack" || name == "receivepack")) ||
           (section == "submodule" && name == "update") || section == "protocol";
}

}  // namespace corvane::sandbox
