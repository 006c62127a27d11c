/*
 * Manages git worktrees that each hold a branch of their own: makes them, lists them, counts their
 * unfinished work, merges them back and removes them. Each command first pins the repository at
 * the given path, then asks git for the state it needs, so git's own files are the only record and
 * nothing is cached between calls. Creation writes the base branch into the repository's config,
 * and status, listing and merging read it from there. A merge commits the worktree's uncommitted
 * edits aside, merges that commit in the checkout of the base branch, and moves the worktree's
 * branch last. A merge that stops on conflicts stays open in that checkout until it is finished
 * there or worktree_merge_abort ends it.
 */
#include "lib/workspace/worktrees.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "lib/core/file_path.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreatePrefix = "无法新建工作树：";
constexpr const char* kMergePrefix = "无法合并：";
constexpr const char* kRemovePrefix = "无法删除工作树：";
constexpr const char* kNotRepository = "这个文件夹不是 git 仓库";
constexpr const char* kNoCommit = "仓库还没有任何提交";

// One worktree as git lists it. A field git leaves out of the record keeps its default, so an
// empty `branch` has to be expected by whoever compares it.
struct Entry {
    std::string path;
    std::string head;
    std::string branch;  ///< "refs/heads/…"; empty when detached
    bool prunable = false;
};

std::string text(std::string_view s) { return std::string(trim_whitespace(s)); }

// Records of "worktree list --porcelain -z": "key value\0" fields, a record ending with an empty one.
std::vector<Entry> parse_worktrees(const std::string& listing) {
    // "worktree /a\0HEAD 12ab\0branch refs/heads/x\0\0" gives one entry with path /a, head 12ab
    // and branch refs/heads/x. Unknown keys are passed over, so further fields in the listing do
    // no harm.
    std::vector<Entry> entries;
    Entry current;
    bool open = false;
    std::string_view rest(listing);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        const std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (field.empty()) {
            // Only a record that had a "worktree" field counts, so a stray empty field adds no
            // blank entry.
            if (open) entries.push_back(std::move(current));
            current = Entry{};
            open = false;
            continue;
        }
        const auto space = field.find(' ');
        const std::string_view key = field.substr(0, space);
        // A key without a value, such as "detached", gets an empty one. Only the first space
        // splits, so a path with spaces stays whole.
        const std::string value(space == std::string_view::npos ? std::string_view() : field.substr(space + 1));
        if (key == "worktree") {
            current.path = value;
            open = true;
        } else if (key == "HEAD") {
            current.head = value;
        } else if (key == "branch") {
            current.branch = value;
        } else if (key == "prunable") {
            current.prunable = true;
        }
    }
    // A listing that ends without the closing empty field still yields its last record.
    if (open) entries.push_back(std::move(current));
    return entries;
}

// Keeps git's order, in which the main worktree comes first; worktree_create, worktree_list and
// worktree_remove rely on that. With -z a path holding a newline or quotes arrives unescaped.
Result<std::vector<Entry>> worktrees_of(const PinnedRepository& repository) {
    CORVANE_TRY(auto listing, run_git(repository, {"worktree", "list", "--porcelain", "-z"}));
    return parse_worktrees(listing);
}

// find_repository has three outcomes: an error, no repository, or one that was found. The first
// two become failures that start with `prefix`, so the user reads which action failed.
Result<PinnedRepository> repository_at(const std::string& path, const std::string& prefix) {
    auto found = find_repository(path);
    if (!found) return fail(prefix + found.error());
    if (!*found) return fail(prefix + kNotRepository);
    return **found;
}

// In a new repository HEAD names a branch that does not exist yet, and rev-parse then exits with
// an error.
bool has_commit(const PinnedRepository& repository) {
    auto head = try_git(repository, {"rev-parse", "-q", "--verify", "HEAD^{commit}"});
    return head && head->code == 0;
}

// The full "refs/heads/…" name of the checked out branch. With a detached HEAD symbolic-ref exits
// non-zero, which is a failure here, while worktree_create and worktree_remove ask git themselves
// because they accept that state.
Result<std::string> current_branch(const PinnedRepository& repository, const std::string& prefix) {
    auto ref = try_git(repository, {"symbolic-ref", "-q", "HEAD"});
    if (!ref || ref->code != 0) return fail(prefix + "工作树没有检出分支");
    return text(ref->out);
}

// "refs/heads/corvane/ab2c" becomes "corvane/ab2c"; a text without the prefix, the empty one
// included, comes back as it is.
std::string short_branch(const std::string& ref) {
    constexpr std::string_view kHeads = "refs/heads/";
    return ref.starts_with(kHeads) ? ref.substr(kHeads.size()) : ref;
}

// Where a worktree's branch records the branch it came from: its upstream moves to the remote
// when it is pushed, this stays.
std::string base_key(const std::string& ref) { return "branch." + short_branch(ref) + ".corvaneBase"; }

// The branch a worktree's branch came from: the one recorded at its creation, else the local
// branch it was made to track (worktrees made before the record was kept).
std::string upstream_of(const PinnedRepository& repository, const std::string& ref) {
    // A recorded value counts only when it is a full local branch name; otherwise the upstream is
    // asked.
    if (auto recorded = try_git(repository, {"config", "--get", base_key(ref)}); recorded && recorded->code == 0) {
        const std::string base = text(recorded->out);
        if (base.starts_with("refs/heads/")) return base;
    }
    auto up = try_git(repository, {"for-each-ref", "--format=%(upstream)", ref});
    if (!up || up->code != 0) return "";
    const std::string upstream = text(up->out);
    // An upstream such as refs/remotes/origin/x is the branch's pushed copy and not its base, so
    // the answer is empty, which callers take as "base unknown".
    return upstream.starts_with("refs/heads/") ? upstream : "";
}

// Stable across runs and platforms: the folder of a repository's worktrees keeps its name.
std::string short_hash(const std::string& textual) {
    // 32-bit FNV-1a; the unsigned product wraps by definition, and reading the text as unsigned
    // char keeps bytes above 0x7f the same on every platform. Changing any of this would give
    // existing repositories a new worktree folder.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : textual) hash = (hash ^ c) * 16777619u;
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // Goes from the top four bits down to the lowest, so there are always eight digits, leading
    // zeros included: "a" gives "e40c292c".
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kDigits[(hash >> shift) & 0xf]);
    return out;
}

// Four letters out of 32, about a million names; l, o, 0 and 1 are left out as easy to misread.
// Names can repeat, so worktree_create checks each one.
std::string random_name() {
    constexpr std::string_view kLetters = "abcdefghijkmnpqrstuvwxyz23456789";
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    std::string name;
    for (int i = 0; i < 4; ++i) name.push_back(kLetters[pick(generator)]);
    return name;
}

// Resolves links in the part of the path that exists, so two spellings of one folder compare equal
// and hash alike. On an error the path is used as given.
std::string same_path_text(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(utf8_path(path), error);
    return error ? path : canonical.string();
}

// Paths as "status --porcelain -z" names them, the old name of a rename too.
std::set<std::string> dirty_paths(const PinnedRepository& repository) {
    std::set<std::string> paths;
    auto status = run_git(repository, {"status", "--porcelain", "-z", "--untracked-files=all"});
    if (!status) return paths;
    for (const auto& entry : parse_status(*status)) {
        paths.insert(entry.path);
        if (!entry.from.empty()) paths.insert(entry.from);
    }
    return paths;
}

// "a\0b\0" gives {a, b}. Empty items are dropped, and a last item without its terminator is kept.
std::vector<std::string> nul_list(const std::string& listing) {
    std::vector<std::string> items;
    std::string_view rest(listing);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        if (end != 0) items.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    return items;
}

// The worktree as it stands, as a commit on top of its HEAD that no ref holds yet: built in an
// index of its own, so neither the worktree's files nor its index change until the merge is done.
Result<std::string> snapshot_commit(const PinnedRepository& worktree, const std::string& head,
                                    const std::string& branch) {
    // A clean worktree needs no new commit and gives back `head` itself; worktree_merge compares
    // the result with the head to learn whether a commit was made.
    auto status = run_git(worktree, {"status", "--porcelain", "-z", "--untracked-files=all"});
    if (!status) return fail(status.error());
    if (status->empty()) return head;
    const fs::path index = utf8_path(worktree.git_dir) / "corvane-merge-index";
    std::error_code error;
    // copy_file does not overwrite, so an index left by an interrupted run has to go first.
    fs::remove(index, error);
    // Starting from the worktree's own index keeps its cached file stats: only changed files are
    // read. The copy keeps the index's time too, by which git tells a file changed in the same
    // moment as the index was written ("racily clean") from one that was not.
    const fs::path own = utf8_path(worktree.git_dir) / "index";
    if (fs::is_regular_file(own, error)) {
        // The copy also brings the entries of files that are tracked although an ignore rule
        // matches them. "add -A" on an empty index would skip those, and the commit would then
        // delete them.
        fs::copy_file(own, index, error);
        if (!error) fs::last_write_time(index, fs::last_write_time(own, error), error);
    }
    // Both git steps run inside a lambda so that a failure in either still reaches the removal of
    // the temporary index below.
    auto tree = [&]() -> Result<std::string> {
        CORVANE_TRY_VOID(run_git_with_index(worktree, index.string(), {"add", "-A"}));
        CORVANE_TRY(auto written, run_git_with_index(worktree, index.string(), {"write-tree"}));
        return text(written);
    }();
    fs::remove(index, error);
    if (!tree) return fail(tree.error());
    CORVANE_TRY(auto commit, run_git(worktree, {"commit-tree", *tree, "-p", head, "-m",
                                                "工作树 " + short_branch(branch) + " 中未提交的更改"}));
    return text(commit);
}

// The two checkouts a merge involves: the one the changes come from and the one git writes the
// result into.
struct MergePlace {
    PinnedRepository worktree;
    std::string branch;       ///< the worktree's, "refs/heads/corvane/…"
    std::string base;         ///< "refs/heads/…"
    PinnedRepository target;  ///< where the base branch is checked out
};

// Finds the base recorded for the worktree's branch, then looks through the repository's worktrees
// for the one that has it checked out. The merge needs real files to write to, so a base that is
// checked out nowhere is a failure.
Result<MergePlace> merge_place(const std::string& path) {
    CORVANE_TRY(auto worktree, repository_at(path, kMergePrefix));
    CORVANE_TRY(auto branch, current_branch(worktree, kMergePrefix));
    const std::string base = upstream_of(worktree, branch);
    // This check must come before the search: detached worktrees have an empty branch, and an
    // empty base would match the first of them.
    if (base.empty()) return fail(std::string(kMergePrefix) + "不知道工作树来自哪个分支");
    CORVANE_TRY(auto entries, worktrees_of(worktree));
    auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.branch == base; });
    if (at == entries.end()) {
        return fail(std::string(kMergePrefix) + "分支 " + short_branch(base) + " 没有在任何工作区中检出");
    }
    CORVANE_TRY(auto target, repository_at(at->path, kMergePrefix));
    return MergePlace{std::move(worktree), branch, base, std::move(target)};
}

// git keeps MERGE_HEAD only while a merge is open, so its presence tells an unfinished merge from
// one that was refused before it began.
bool merging(const PinnedRepository& repository) {
    auto head = try_git(repository, {"rev-parse", "-q", "--verify", "MERGE_HEAD"});
    return head && head->code == 0;
}

}  // namespace

// A sibling of the app's data folder, not a folder in it: "/data/app" gives
// "/data/corvane-worktrees".
std::string worktrees_root(const HostContext& ctx) {
    return (utf8_path(ctx.folders.app_data).parent_path() / "corvane-worktrees").string();
}

// Starts a new branch at the current HEAD and checks it out in a folder under worktrees_root.
// Uncommitted changes of the source checkout do not come along, since git builds the worktree from
// a commit.
Result<Json> worktree_create(HostContext& ctx, const std::string& path) {
    CORVANE_TRY(auto repository, repository_at(path, kCreatePrefix));
    if (!has_commit(repository)) return fail(std::string(kCreatePrefix) + kNoCommit);
    auto head_ref = try_git(repository, {"symbolic-ref", "-q", "HEAD"});
    // Empty when HEAD is detached. Such a worktree gets no base, so merge_place will later refuse
    // to merge it.
    const std::string base = head_ref && head_ref->code == 0 ? text(head_ref->out) : "";
    auto entries = worktrees_of(repository);
    if (!entries) return fail(kCreatePrefix + entries.error());
    // The main worktree even when `path` lies in a linked one, so all worktrees of a repository
    // share one parent folder.
    const std::string main = entries->empty() ? repository.work_tree : entries->front().path;
    // Two repositories whose folders are both called "site" would share a parent by name alone;
    // the hash of the full path keeps them apart.
    const fs::path parent =
        utf8_path(worktrees_root(ctx)) / (utf8_path(main).filename().string() + "-" + short_hash(same_path_text(main)));

    std::string name;
    for (int attempt = 0; attempt < 50 && name.empty(); ++attempt) {
        const std::string candidate = random_name();
        std::error_code error;
        auto taken = try_git(repository, {"rev-parse", "-q", "--verify",
                                          "refs/heads/" + std::string(kWorktreeBranchPrefix) + candidate});
        // A name is free when git ran and found no such branch, and no folder holds it. If git
        // could not run the candidate is refused, so after 50 tries the command fails rather than
        // guess.
        if (taken && taken->code != 0 && !fs::exists(parent / candidate, error)) name = candidate;
    }
    if (name.empty()) return fail(std::string(kCreatePrefix) + "找不到未被占用的名字");
    std::error_code error;
    // Makes the parent only; "worktree add" creates the last folder itself.
    fs::create_directories(parent, error);
    if (error) return fail(kCreatePrefix + error.message());

    const std::string branch = kWorktreeBranchPrefix + name;
    const std::string folder = (parent / name).string();
    // From a branch the new one tracks it: that is the branch a merge goes back into.
    std::vector<std::string> add = {"worktree", "add", "-q"};
    // --no-track overrides any git setting that would set an upstream by itself; upstream_of would
    // take a local one for the base.
    if (base.empty()) {
        add.insert(add.end(), {"--no-track", "-b", branch, folder, "HEAD"});
    } else {
        add.insert(add.end(), {"--track", "-b", branch, folder, short_branch(base)});
    }
    if (auto made = run_git(repository, add); !made) return fail(kCreatePrefix + made.error());
    // Not fatal: until the branch is pushed its upstream still names the base.
    if (!base.empty()) (void)try_git(repository, {"config", base_key("refs/heads/" + branch), base});
    return Json{{"path", folder}, {"branch", branch}, {"base", short_branch(base)}, {"repository", main}};
}

// Reports trouble as a normal reply with "available" false and a reason, not as a failure. A
// repository without commits is also unavailable, but the reply still carries the list.
Result<Json> worktree_list(HostContext&, const std::string& path) {
    auto unavailable = [](const std::string& reason) {
        return Json{{"available", false}, {"reason", reason}, {"repository", ""}, {"worktrees", Json::array()}};
    };
    auto found = find_repository(path);
    if (!found) return unavailable(found.error());
    if (!*found) return unavailable(std::string(kNotRepository) + "，不能新建工作树");
    const PinnedRepository& repository = **found;
    auto entries = worktrees_of(repository);
    if (!entries) return unavailable(entries.error());
    Json list = Json::array();
    // Starts at 1 because entry 0 is the main worktree.
    for (std::size_t i = 1; i < entries->size(); ++i) {
        const Entry& e = (*entries)[i];
        // Worktrees the user made on other branches are left out, and so are detached ones, whose
        // branch name is empty.
        if (!short_branch(e.branch).starts_with(kWorktreeBranchPrefix)) continue;
        std::error_code error;
        // git's own mark or a folder that is gone is enough; a folder that cannot be examined
        // counts as missing too.
        const bool missing = e.prunable || !fs::is_directory(utf8_path(e.path), error);
        list.push_back({{"path", e.path},
                        {"branch", short_branch(e.branch)},
                        {"base", short_branch(upstream_of(repository, e.branch))},
                        {"missing", missing}});
    }
    const std::string main = entries->empty() ? repository.work_tree : entries->front().path;
    const bool committed = has_commit(repository);
    return Json{{"available", committed},
                {"reason", committed ? "" : std::string(kNoCommit) + "，不能新建工作树"},
                {"repository", main},
                {"worktrees", std::move(list)}};
}

// Counts what removing the worktree would lose. With two commits of its own "unmerged" is 2, and
// it falls to 0 once the base or a remote branch holds them. In the rev-list call --exclude must
// stand before --branches, as it applies only to the next such option, and it takes the name
// without refs/heads/.
Result<Json> worktree_status(HostContext&, const std::string& path) {
    constexpr const char* kPrefix = "无法读取工作树：";
    CORVANE_TRY(auto worktree, repository_at(path, kPrefix));
    CORVANE_TRY(auto branch, current_branch(worktree, kPrefix));
    auto status = run_git(worktree, {"status", "--porcelain", "-z", "--untracked-files=all"});
    if (!status) return fail(kPrefix + status.error());
    // Commits of this branch that no other branch, local or remote, holds.
    auto count = run_git(worktree, {"rev-list", "--count", branch, "--not", "--exclude=" + short_branch(branch),
                                    "--branches", "--remotes"});
    if (!count) return fail(kPrefix + count.error());
    // An empty count is read as "0" because std::stoull throws on text without digits.
    return Json{{"branch", short_branch(branch)},
                {"base", short_branch(upstream_of(worktree, branch))},
                {"uncommitted", parse_status(*status).size()},
                {"unmerged", std::stoull(text(*count).empty() ? "0" : text(*count))}};
}

// All checks come before the merge, so a refusal up to that point leaves both checkouts as they
// were. Conflicts are not a failure: the reply then has "merged" false and the files concerned.
Result<Json> worktree_merge(HostContext&, const std::string& path) {
    CORVANE_TRY(auto place, merge_place(path));
    const std::string base = short_branch(place.base);
    if (merging(place.target)) return fail(std::string(kMergePrefix) + base + " 所在的工作区中还有一次未完成的合并");
    // Both the snapshot commit and the merge commit need a name and an email; asking first gives a
    // clear message instead of git's error halfway through.
    for (const char* who : {"GIT_AUTHOR_IDENT", "GIT_COMMITTER_IDENT"}) {
        auto ident = try_git(place.target, {"var", who});
        if (!ident || ident->code != 0) return fail(std::string(kMergePrefix) + "还没有设置 git 的姓名和邮箱");
    }
    auto head = run_git(place.worktree, {"rev-parse", "HEAD"});
    if (!head) return fail(kMergePrefix + head.error());
    auto snapshot = snapshot_commit(place.worktree, text(*head), place.branch);
    if (!snapshot) return fail(kMergePrefix + snapshot.error());

    auto fork = run_git(place.target, {"merge-base", place.base, *snapshot});
    if (!fork) return fail(kMergePrefix + fork.error());
    // When the common ancestor is the snapshot itself, the base already contains everything. An
    // edited worktree never ends here, as its snapshot is a commit the base cannot hold yet.
    if (text(*fork) == *snapshot) return Json{{"merged", true}, {"commit", text(*fork)}, {"already", true}};
    // What the merge writes in the base checkout: files changed on the worktree's side.
    auto touched = run_git(place.target, {"diff", "--name-only", "-z", "--no-renames", text(*fork), *snapshot});
    if (!touched) return fail(kMergePrefix + touched.error());
    // The diff above runs with --no-renames, so a renamed file appears under both its old and new
    // name, and dirty_paths gives both names as well. An edit under either name is thus found.
    const std::set<std::string> dirty = dirty_paths(place.target);
    std::vector<std::string> overlap;
    for (const auto& file : nul_list(*touched)) {
        if (dirty.contains(file)) overlap.push_back(file);
    }
    if (!overlap.empty()) {
        std::string names;
        // At most ten names are written out; with 12 files the message has ten of them and then
        // the total, 12.
        for (std::size_t i = 0; i < overlap.size() && i < 10; ++i) names += (i ? "、" : "") + overlap[i];
        if (overlap.size() > 10) names += " 等 " + std::to_string(overlap.size()) + " 个文件";
        return fail(std::string(kMergePrefix) + base + " 所在的工作区中这些文件有未提交的更改：" + names +
                    "。请先提交或还原它们。");
    }

    // --no-ff makes a merge commit even where the base has not moved, so the worktree's work stays
    // visible as one unit. The snapshot is given by its id because no branch points to it yet.
    auto merged = try_git(place.target, {"merge", "--no-ff", "--no-edit", "-q", "-m",
                                         "合并工作树 " + short_branch(place.branch), *snapshot});
    if (!merged) return fail(std::string(kMergePrefix) + "无法执行 git");
    if (merged->code != 0) {
        // Files still unmerged mean the merge stopped on conflicts. It is left open for the user
        // to resolve or abort, and the worktree's branch does not move, so its edits stay
        // uncommitted there.
        auto unmerged = run_git(place.target, {"diff", "--name-only", "-z", "--diff-filter=U"});
        std::vector<std::string> conflicts = unmerged ? nul_list(*unmerged) : std::vector<std::string>{};
        if (!conflicts.empty()) return Json{{"merged", false}, {"conflicts", conflicts}};
        // Refused before it began, or stopped for another reason: nothing is left half-merged.
        if (merging(place.target)) (void)run_git(place.target, {"merge", "--abort"});
        return fail(kMergePrefix + text(merged->err.empty() ? merged->out : merged->err));
    }
    // The worktree's branch takes the commit that was merged; its files and index already hold it.
    if (*snapshot != text(*head)) {
        (void)run_git(place.worktree, {"update-ref", place.branch, *snapshot, text(*head)});
        (void)run_git(place.worktree, {"reset", "-q"});
    }
    // Failing to read the new commit does not undo the merge, so the reply still says merged, with
    // an empty id.
    auto tip = run_git(place.target, {"rev-parse", "HEAD"});
    return Json{{"merged", true}, {"commit", tip ? text(*tip) : ""}};
}

// Answers null both after an abort and when no merge was open, so calling it twice does no harm.
// The base branch stays checked out during a conflicted merge, which lets merge_place find the
// same checkout again.
Result<Json> worktree_merge_abort(HostContext&, const std::string& path) {
    CORVANE_TRY(auto place, merge_place(path));
    if (!merging(place.target)) return Json(nullptr);
    if (auto aborted = run_git(place.target, {"merge", "--abort"}); !aborted) {
        return fail("无法中止合并：" + aborted.error());
    }
    return Json(nullptr);
}

// Discards the worktree with its uncommitted files (--force) and its branch with any unmerged
// commits (-D); worktree_status gives both counts beforehand.
Result<Json> worktree_remove(HostContext&, const std::string& path) {
    CORVANE_TRY(auto worktree, repository_at(path, kRemovePrefix));
    // Read now, because after the removal no HEAD is left to ask.
    auto ref = try_git(worktree, {"symbolic-ref", "-q", "HEAD"});
    const std::string branch = ref && ref->code == 0 ? text(ref->out) : "";
    auto entries = worktrees_of(worktree);
    if (!entries) return fail(kRemovePrefix + entries.error());
    // Compared as resolved paths, since git and the caller may spell the same folder differently
    // through a link.
    if (entries->empty() || same_path_text(entries->front().path) == same_path_text(worktree.work_tree)) {
        return fail(std::string(kRemovePrefix) + "这是仓库的主工作区");
    }
    // The remaining commands run from the main worktree, as the folder of the other one is about
    // to disappear.
    CORVANE_TRY(auto main, repository_at(entries->front().path, kRemovePrefix));
    if (auto removed = run_git(main, {"worktree", "remove", "--force", worktree.work_tree}); !removed) {
        return fail(kRemovePrefix + removed.error());
    }
    // Comes after the removal because git refuses to delete a branch that a worktree has checked
    // out. A branch without the prefix is the user's own and stays. If the deletion fails, the
    // folder is already gone.
    if (short_branch(branch).starts_with(kWorktreeBranchPrefix)) {
        if (auto dropped = run_git(main, {"branch", "-q", "-D", short_branch(branch)}); !dropped) {
            return fail(kRemovePrefix + dropped.error());
        }
    }
    return Json(nullptr);
}

// Drops git's records of worktrees whose folders no longer exist, after which worktree_list stops
// showing them. Their branches and commits are kept.
Result<Json> worktree_prune(HostContext&, const std::string& path) {
    CORVANE_TRY(auto repository, repository_at(path, "无法清理工作树："));
    if (auto pruned = run_git(repository, {"worktree", "prune"}); !pruned)
        return fail("无法清理工作树：" + pruned.error());
    return Json(nullptr);
}

}  // namespace corvane::workspace
