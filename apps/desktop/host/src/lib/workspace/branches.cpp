/*
 * Answers the branch commands by running git and turning its output into JSON. Each command first
 * resolves the path to a pinned repository and puts its own prefix on error texts. Questions whose
 * failure just means "none" go through quiet, which gives an empty string, while steps that must
 * succeed use run_git and pass its error on. Creating, switching and pushing make their checks
 * before the git command that does the work, so a refusal leaves the branches as they were.
 * Nothing is cached between calls: the state is read from git each time.
 */
#include "lib/workspace/branches.hpp"

#include <cstdlib>
#include <set>

#include "lib/core/file_path.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/push_settings.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

constexpr const char* kCreate = "无法新建分支：";
constexpr const char* kSwitch = "无法切换分支：";
constexpr const char* kPush = "无法推送：";

// The lookup can fail in two ways: with an error of its own, or by succeeding with nothing found.
// Both become a failure that starts with the caller's prefix.
Result<PinnedRepository> repository_of(const std::string& path, const std::string& prefix) {
    auto found = find_repository(path);
    if (!found) return fail(prefix + found.error());
    if (!*found) return fail(prefix + "工作区不是 git 仓库");
    return **found;
}

// A run whose failure only means "none": an unset key, no upstream, a detached head.
std::string quiet(const PinnedRepository& repository, const std::vector<std::string>& args) {
    // A run that could not be made and one that exited non-zero both give "", so callers cannot
    // tell them apart. The trim drops git's final newline, without which comparisons such as ==
    // "." would not match.
    auto run = try_git(repository, args);
    return run && run->code == 0 ? std::string(trim_whitespace(run->out)) : "";
}

// Empty on a detached head, where HEAD is not a symbolic ref. A new repository without commits
// still gives its branch name, so a name here does not prove that there is a commit.
std::string current_branch(const PinnedRepository& repository) {
    return quiet(repository, {"symbolic-ref", "-q", "--short", "HEAD"});
}

bool branch_exists(const PinnedRepository& repository, const std::string& name) {
    // The full "refs/heads/" path keeps a tag, a remote branch or a commit id of the same name
    // from counting as a local branch.
    auto run = try_git(repository, {"rev-parse", "-q", "--verify", "refs/heads/" + name});
    return run && run->code == 0;
}

// Splits the text and drops empty pieces, so a trailing separator adds no entry: "main", newline,
// "dev", newline gives two names. The NUL separator is for git's -z output, where file names may
// contain newlines.
std::vector<std::string> lines_of(const std::string& text, char separator = '\n') {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A branch that tracks another branch of this repository (remote "."), as a worktree's does to
// know where it merges back, has no remote upstream: pushing there would move a local branch.
bool tracks_local_branch(const PinnedRepository& repository, const std::string& branch) {
    return !branch.empty() && quiet(repository, {"config", "--get", "branch." + branch + ".remote"}) == ".";
}

// The remote a push goes to: the branch's own, else the only one, else "origin", else the first.
std::string push_remote(const PinnedRepository& repository, const std::string& branch) {
    if (!branch.empty()) {
        // "." means this repository itself, so such a branch falls through to the repository's
        // list of remotes, as a branch without a remote does.
        if (auto own = quiet(repository, {"config", "--get", "branch." + branch + ".remote"}); !own.empty() && own != ".")
            return own;
    }
    const auto remotes = lines_of(quiet(repository, {"remote"}));
    if (remotes.empty()) return "";
    // "origin" wins wherever it stands in the list; with a single remote, this loop and the line
    // after it give the same answer.
    for (const auto& r : remotes)
        if (r == "origin") return r;
    return remotes.front();
}

// A remote that is a folder on this machine runs its own hooks as the user when pushed to, out
// of the sandbox: one inside the workspace, where the agent writes, is not pushed to.
bool local_remote_inside(const std::string& url, const std::string& workspace) {
    std::string local;
    if (url.starts_with("file://")) {
        local = url.substr(7);
    } else if (url.find("://") == std::string::npos) {
        // In "host:team/app.git" the colon is at 4 and the slash at 9, so it is a remote host. In
        // "./a:b" the slash at 1 comes before the colon at 3, so it is a path.
        const auto colon = url.find(':');
        const auto slash = url.find('/');
        // "host:path" is SSH; a colon after the first slash belongs to a path.
        if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return false;
        local = url;
    } else {
        return false;
    }
    const auto where = utf8_path(local).is_absolute() ? utf8_path(local) : utf8_path(workspace) / utf8_path(local);
    return resolves_inside(where, utf8_path(workspace));
}

}  // namespace

Result<Json> workspace_branches(HostContext&, const std::string& path) {
    CORVANE_TRY(auto repository, repository_of(path, "无法读取分支："));
    const std::string branch = current_branch(repository);
    // A detached head and a branch that tracks a local one both report no upstream, which also
    // leaves ahead and behind at 0.
    const std::string upstream =
        branch.empty() || tracks_local_branch(repository, branch) ? "" : quiet(repository, {"rev-parse", "--abbrev-ref", "--symbolic-full-name", "@{upstream}"});
    long long ahead = 0, behind = 0;
    if (!upstream.empty()) {
        // "behind<TAB>ahead": the upstream's commits first.
        const auto counts = quiet(repository, {"rev-list", "--left-right", "--count", "@{upstream}...HEAD"});
        const auto tab = counts.find('\t');
        if (tab != std::string::npos) {
            // An output of "2<TAB>5" means two commits only the upstream has and five only HEAD
            // has: behind 2, ahead 5.
            behind = std::atoll(counts.substr(0, tab).c_str());
            ahead = std::atoll(counts.substr(tab + 1).c_str());
        }
    }
    const std::string remote = push_remote(repository, branch);
    const std::string url = remote.empty() ? "" : quiet(repository, {"remote", "get-url", "--push", remote});
    std::string default_branch =
        remote.empty() ? "" : quiet(repository, {"symbolic-ref", "-q", "--short", "refs/remotes/" + remote + "/HEAD"});
    // Only the leading remote name is removed, so "origin/main" gives "main" and
    // "origin/release/next" keeps its inner slash as "release/next".
    if (default_branch.starts_with(remote + "/")) default_branch.erase(0, remote.size() + 1);
    Json branches = Json::array();
    for (const auto& name : lines_of(quiet(repository, {"for-each-ref", "--format=%(refname:short)", "refs/heads/"})))
        branches.push_back(name);
    // An empty branch name alone does not prove a detached head, since a failed run gives the
    // same; HEAD must also resolve to a commit.
    return Json{{"branch", branch},
                {"detached", branch.empty() && !quiet(repository, {"rev-parse", "-q", "--verify", "HEAD"}).empty()},
                {"upstream", upstream},
                {"ahead", ahead},
                {"behind", behind},
                {"branches", branches},
                {"remote", remote},
                {"remote_url", url},
                {"default_branch", default_branch}};
}

Result<Json> workspace_branch_create(HostContext&, const std::string& path, const std::string& name) {
    if (trim_whitespace(name).empty()) return fail(std::string(kCreate) + "分支名不能为空");
    CORVANE_TRY(auto repository, repository_of(path, kCreate));
    auto format = try_git(repository, {"check-ref-format", "--branch", name});
    // The dash is tested separately because the name is later passed to git switch as a plain
    // argument, where a leading "-" could be read as an option.
    if (name.starts_with('-') || !format || format->code != 0)
        return fail(std::string(kCreate) + "git 不接受这个分支名：" + name);
    if (branch_exists(repository, name)) return fail(std::string(kCreate) + "分支 " + name + " 已存在");
    if (auto made = run_git(repository, {"switch", "-c", name}); !made) return fail(kCreate + made.error());
    return Json{{"branch", name}};
}

Result<Json> workspace_branch_switch(HostContext&, const std::string& path, const std::string& name) {
    CORVANE_TRY(auto repository, repository_of(path, kSwitch));
    // Only an existing local branch passes; a tag, a commit id or a branch known only on a remote
    // is refused.
    if (name.empty() || name.starts_with('-') || !branch_exists(repository, name))
        return fail(std::string(kSwitch) + "没有分支 " + name);
    // Already there: this succeeds before the status check, so uncommitted changes do not matter.
    if (name == current_branch(repository)) return Json{{"branch", name}};
    // Checked before git touches a file: an uncommitted change in a file the two branches hold
    // differently would be lost or stop git halfway.
    CORVANE_TRY(auto status, run_git(repository, {"status", "--porcelain", "-z", "--untracked-files=all"}));
    std::set<std::string> changed;
    for (const auto& entry : parse_status(status)) {
        changed.insert(entry.path);
        // A rename touches two paths. With a.txt renamed to b.txt both go into the set, since
        // either may differ in the target branch.
        if (!entry.from.empty()) changed.insert(entry.from);
    }
    if (!changed.empty()) {
        // With --no-renames git lists a moved file under its old and its new path, matching how
        // the set was filled. The closing "--" makes git read the names before it as revisions,
        // not as files.
        auto differing = run_git(repository, {"diff", "--name-only", "-z", "--no-renames", "HEAD", "refs/heads/" + name, "--"});
        std::vector<std::string> clash;
        for (const auto& file : lines_of(differing ? *differing : "", '\0'))
            if (changed.contains(file)) clash.push_back(file);
        if (!clash.empty()) {
            std::string names;
            // The message names at most five files; with seven clashes it lists the first five and
            // then gives the total, 7.
            for (std::size_t i = 0; i < clash.size() && i < 5; ++i) names += (i ? "、" : "") + clash[i];
            if (clash.size() > 5) names += " 等 " + std::to_string(clash.size()) + " 个文件";
            return fail(std::string(kSwitch) + "切换到 " + name + " 会覆盖这些文件未提交的更改：" + names +
                        "。请先提交或还原这些更改。");
        }
    }
    // With --no-guess git will not create a local branch from a remote one of the same name,
    // should the local branch have disappeared since the check above.
    if (auto switched = run_git(repository, {"switch", "--no-guess", name}); !switched)
        return fail(kSwitch + switched.error());
    return Json{{"branch", name}};
}

Result<Json> workspace_push(HostContext&, const std::string& path) {
    CORVANE_TRY(auto repository, repository_of(path, kPush));
    const std::string branch = current_branch(repository);
    if (branch.empty()) return fail(std::string(kPush) + "当前不在任何分支上");
    // A branch in a new repository has a name but no commit, so there would be nothing for HEAD to
    // push.
    if (quiet(repository, {"rev-parse", "-q", "--verify", "HEAD"}).empty())
        return fail(std::string(kPush) + "分支上还没有提交");
    const std::string remote = push_remote(repository, branch);
    if (remote.empty()) return fail(std::string(kPush) + "仓库还没有远程仓库");
    const std::string url = quiet(repository, {"remote", "get-url", "--push", remote});
    if (url.empty()) return fail(std::string(kPush) + "远程仓库 " + remote + " 没有地址");
    // Tested on the push address, which can differ from the fetch address, and before any
    // configuration is written.
    if (local_remote_inside(url, path))
        return fail(std::string(kPush) + "远程仓库在工作区内（" + url + "），推送会在沙箱外运行它的钩子");

    // The -z form separates entries with NUL, so a value containing a newline stays whole, and
    // --show-scope adds the configuration level each entry comes from.
    CORVANE_TRY(auto listing, run_git(repository, {"config", "--show-scope", "-z", "--list"}));
    CORVANE_TRY(auto settings, push_settings(parse_config_listing(listing),
                                             [](const char* name) { return std::getenv(name) != nullptr; }));
    // Never a prompt on a terminal the app may have been started from: the push would wait for ever.
    settings.extras.env.emplace_back("GIT_TERMINAL_PROMPT", "0");

    const std::string merge = quiet(repository, {"config", "--get", "branch." + branch + ".merge"});
    // The push moves the upstream to the remote; a worktree made before its base was recorded
    // would forget where it merges back.
    if (tracks_local_branch(repository, branch) && merge.starts_with("refs/heads/") &&
        quiet(repository, {"config", "--get", "branch." + branch + ".corvaneBase"}).empty()) {
        // Must come before the push, because --set-upstream overwrites the branch's merge setting.
        // If the write fails nothing is pushed, and the old value is still in place.
        if (auto kept = run_git(repository, {"config", "branch." + branch + ".corvaneBase", merge}); !kept)
            return fail(kPush + kept.error());
    }
    // Also true when the branch has a merge setting but its remote is not the chosen one. A branch
    // "topic" with remote "." and merge "refs/heads/main" pushed to "origin" counts as a first
    // push, so it goes to "refs/heads/topic" and not to the remote's main.
    const bool first = merge.empty() || quiet(repository, {"config", "--get", "branch." + branch + ".remote"}) != remote;
    std::vector<std::string> args = {"push"};
    for (const auto& key : settings.ignored) {
        // The command-line option takes precedence over a configured receive-pack program. One
        // matching key is enough, and the break keeps the option from being added twice.
        if (key.ends_with(".receivepack")) {
            args.emplace_back("--receive-pack=git-receive-pack");
            break;
        }
    }
    if (first) args.emplace_back("--set-upstream");
    args.push_back(remote);
    // A later push follows the recorded merge ref even if the names differ: a local "topic" whose
    // merge is "refs/heads/dev" pushes "HEAD:refs/heads/dev".
    args.push_back("HEAD:" + (first ? "refs/heads/" + branch : merge));
    if (auto pushed = run_git(repository, args, settings.extras); !pushed) return fail(kPush + pushed.error());
    Json ignored = Json::array();
    for (const auto& key : settings.ignored) ignored.push_back(key);
    return Json{{"remote", remote}, {"branch", branch}, {"ignored", ignored}};
}

}  // namespace corvane::workspace
