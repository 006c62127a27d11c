// Worktree steps against the real git in a fixture repository: create, merge, a refused merge, a
// conflict and its abort, remove, prune, and a folder that is no repository.
#include "lib/workspace/worktrees.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/workspace/branches.hpp"
#include "lib/workspace/git_runner.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::read_file;
using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

namespace fs = std::filesystem;

// A home of the test's own with a git identity in it, and nothing from the system's configuration.
class ScopedHome {
public:
    // Saves all three variables before changing the first, so the destructor can put back exactly
    // what the test process started with.
    explicit ScopedHome(const std::string& home) {
        for (const char* name : {"HOME", "GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        // Git reads GIT_CONFIG_GLOBAL in place of the file in HOME when it is set, so an inherited
        // value would hide the .gitconfig written below.
        corvane::testing::unset_env("GIT_CONFIG_GLOBAL");
        corvane::testing::set_env("HOME", home.c_str());
        corvane::testing::set_env("GIT_CONFIG_NOSYSTEM", "1");
        // The fixture's sh passes its identity to its own child processes alone; commits made by
        // the code under test need one from configuration, and this file supplies it.
        write_file(home + "/.gitconfig", "[user]\n\tname = Ada\n\temail = ada@example.com\n");
    }
    ~ScopedHome() {
        // An empty value and an unset variable are different states to git, so a name that was not
        // set is unset again rather than set to "".
        for (const auto& [name, value] : saved_) {
            if (value)
                corvane::testing::set_env(name, value->c_str());
            else
                corvane::testing::unset_env(name);
        }
    }
    // A copy would run the restoring destructor too, and could bring the old environment back
    // while the test still runs.
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    // The names point at string literals, which outlive the object; nullopt marks a variable that
    // was not set.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Each test starts from a fresh repository with one commit on main, and drives the worktree
// functions through a host context rooted in the same temporary folder.
class Worktrees : public ::testing::Test {
protected:
    // A failed ASSERT inside sh returns from sh alone, but googletest skips the test body when
    // SetUp has recorded a fatal failure, so no test runs on a half-built repository.
    void SetUp() override {
        fs::create_directories(dir / "home");
        sh(dir.path(),
           "git init -q -b main repo; cd repo; printf 'one\\n' > a.txt; printf 'b\\n' > b.txt; git add -A; "
           "git commit -qm first");
    }
    // Uses EXPECT because ASSERT macros need a function returning void; a failed command is
    // recorded and yields "". The output keeps git's final newline, which is why callers compare
    // with "\n" appended.
    std::string git(const std::string& where, const std::vector<std::string>& args) {
        auto out = run_git(where, args);
        EXPECT_TRUE(out.ok()) << out.error();
        return out ? *out : "";
    }
    Json create() {
        auto made = worktree_create(host.ctx, repo);
        EXPECT_TRUE(made.ok()) << made.error();
        return made ? *made : Json::object();
    }
    // Everything a merge or its abort could change in a checkout: commits, index, files.
    std::string state(const std::string& where) {
        // File contents are gathered beside git's status because a second edit to an already
        // modified file leaves the status line unchanged.
        std::string files;
        for (const auto& entry : fs::recursive_directory_iterator(where)) {
            const std::string name = entry.path().lexically_relative(where).generic_string();
            // .git is a folder in the main checkout and a plain file in a linked worktree, and
            // both are left out. A name such as .gitattributes matches neither test and stays in.
            if (name == ".git" || name.starts_with(".git/") || !entry.is_regular_file()) continue;
            files += name + "=" + read_file(entry.path().string()) + ";";
        }
        // HEAD reveals a new or undone commit, and the porcelain status reveals staging. With
        // -uall, untracked files are listed one by one instead of being folded into their folder.
        return git(where, {"rev-parse", "HEAD"}) + git(where, {"status", "--porcelain", "-uall"}) + files;
    }

    // The order of these members matters: the ones below build their paths from dir, and
    // destruction in reverse restores the environment before the folder is removed.
    TempFolder dir;
    ScopedHome home{dir / "home"};
    TestHost host{dir.path()};
    std::string repo = dir / "repo";
};

TEST_F(Worktrees, CreatesOneOnANewBranchOutsideTheRepositoryAndTheAppsData) {
    sh(repo, "printf 'dirty\\n' > a.txt");
    Json made = create();
    const std::string path = made["path"];
    const std::string branch = made["branch"];
    EXPECT_TRUE(branch.starts_with("corvane/")) << branch;
    EXPECT_EQ(made["base"], "main");
    // Both sides are resolved first, since a temporary folder reached through a link can be
    // spelled in two ways.
    EXPECT_EQ(fs::canonical(made["repository"].get<std::string>()), fs::canonical(repo));
    EXPECT_TRUE(path.starts_with(worktrees_root(host.ctx) + "/repo-")) << path;
    EXPECT_FALSE(path.starts_with(host.ctx.folders.app_data + "/"));
    // From HEAD, not from the main checkout's uncommitted state.
    EXPECT_EQ(read_file(path + "/a.txt"), "one\n");
    // On a detached HEAD this command prints "HEAD", so the match also proves that the branch is
    // checked out.
    EXPECT_EQ(git(path, {"rev-parse", "--abbrev-ref", "HEAD"}), branch + "\n");

    auto listed = worktree_list(host.ctx, repo);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ((*listed)["available"], true);
    // The main checkout is not counted, though git's own listing includes it. ASSERT stops here
    // because the next lines index the first entry.
    ASSERT_EQ((*listed)["worktrees"].size(), 1u);
    EXPECT_EQ((*listed)["worktrees"][0]["branch"], branch);
    EXPECT_EQ((*listed)["worktrees"][0]["base"], "main");
    EXPECT_EQ((*listed)["worktrees"][0]["missing"], false);
    // Listed the same from inside the worktree.
    EXPECT_EQ((*worktree_list(host.ctx, path))["worktrees"].size(), 1u);

    // A second one gets a name of its own.
    EXPECT_NE(create()["branch"], branch);
}

TEST_F(Worktrees, AFolderThatIsNoRepositoryOffersNone) {
    fs::create_directories(dir / "plain");
    auto listed = worktree_list(host.ctx, dir / "plain");
    ASSERT_TRUE(listed.ok());
    // For listing, a plain folder is an ordinary answer with a reason in it; for creating, the
    // same folder is an error.
    EXPECT_EQ((*listed)["available"], false);
    EXPECT_EQ((*listed)["reason"], "这个文件夹不是 git 仓库，不能新建工作树");
    auto made = worktree_create(host.ctx, dir / "plain");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "无法新建工作树：这个文件夹不是 git 仓库");

    // A repository without commits has no HEAD commit to start a branch from, so it is refused
    // with a message of its own.
    sh(dir.path(), "git init -q empty");
    EXPECT_EQ((*worktree_list(host.ctx, dir / "empty"))["available"], false);
    EXPECT_EQ(worktree_create(host.ctx, dir / "empty").error(), "无法新建工作树：仓库还没有任何提交");
}

TEST_F(Worktrees, MergesTheWorktreeAsItStandsIntoItsBase) {
    Json made = create();
    const std::string wt = made["path"];
    // A commit of the agent's, then uncommitted work: a change and a new file.
    sh(wt, "printf 'two\\n' > a.txt; git commit -qam second; printf 'b2\\n' > b.txt; printf 'n\\n' > new.txt");
    // Uncommitted changes of the main checkout in files the merge does not touch stay as they are.
    sh(repo, "printf 'mine\\n' > other.txt");
    auto status = worktree_status(host.ctx, wt);
    ASSERT_TRUE(status.ok()) << status.error();
    // b.txt and new.txt make the two uncommitted entries; a.txt is already in the commit "second",
    // which is the one unmerged commit.
    EXPECT_EQ((*status)["uncommitted"], 2);
    EXPECT_EQ((*status)["unmerged"], 1);

    auto merged = worktree_merge(host.ctx, wt);
    ASSERT_TRUE(merged.ok()) << merged.error();
    EXPECT_EQ((*merged)["merged"], true);
    EXPECT_EQ(read_file(repo + "/a.txt"), "two\n");
    EXPECT_EQ(read_file(repo + "/b.txt"), "b2\n");
    EXPECT_EQ(read_file(repo + "/new.txt"), "n\n");
    EXPECT_EQ(read_file(repo + "/other.txt"), "mine\n");
    // The newest commit on main carries the merge's own subject and not "second", although main
    // had not moved since the worktree was made.
    EXPECT_EQ(git(repo, {"log", "-1", "--format=%s"}), "合并工作树 " + made["branch"].get<std::string>() + "\n");
    // The worktree holds what was merged as its branch's commit: nothing is left to lose.
    EXPECT_EQ(git(wt, {"status", "--porcelain"}), "");
    status = worktree_status(host.ctx, wt);
    EXPECT_EQ((*status)["uncommitted"], 0);
    EXPECT_EQ((*status)["unmerged"], 0);
    // Merging again with nothing new is a success marked "already", not an error.
    EXPECT_EQ((*worktree_merge(host.ctx, wt))["already"], true);
}

// The worktree's branch tracks the local main only to know where it merges back: the chip reads
// it as not pushed, and a push goes to the remote, never into main.
TEST_F(Worktrees, APushGoesToTheRemoteAndTheMergeBackStillFindsItsBase) {
    sh(dir.path(),
       "git init -q --bare -b main remote.git; cd repo; git remote add origin '" + (dir / "remote.git") + "'");
    // One made before its base was recorded, too: the push keeps the base.
    Json older = create();
    // With the recorded key gone, the base of this worktree has to be found another way, and must
    // still be known after the push has changed the upstream.
    ASSERT_TRUE(
        run_git(repo, {"config", "--unset", "branch." + older["branch"].get<std::string>() + ".corvaneBase"}).ok());
    for (const Json& made : {create(), older}) {
        const std::string wt = made["path"];
        const std::string branch = made["branch"];
        SCOPED_TRACE(branch);
        const std::string main_before = git(repo, {"rev-parse", "main"});
        sh(wt, "printf 'two\\n' > a.txt; git commit -qam second; git commit -q --allow-empty -m third");
        auto before = workspace_branches(host.ctx, wt);
        ASSERT_TRUE(before.ok()) << before.error();
        EXPECT_EQ((*before)["upstream"], "");
        EXPECT_EQ((*before)["remote"], "origin");
        // The branch is two commits past local main here, yet ahead is 0: the local base does not
        // count as an upstream.
        EXPECT_EQ((*before)["ahead"], 0);
        EXPECT_EQ((*before)["behind"], 0);

        auto pushed = workspace_push(host.ctx, wt);
        ASSERT_TRUE(pushed.ok()) << pushed.error();
        EXPECT_EQ((*pushed)["remote"], "origin");
        EXPECT_EQ(git(repo, {"rev-parse", "main"}), main_before);
        // Read from the bare repository itself, newest first: the two commits made above, on top
        // of the fixture's first one.
        EXPECT_EQ(git(repo, {"--git-dir", dir / "remote.git", "log", "--format=%s", branch}), "third\nsecond\nfirst\n");
        EXPECT_EQ((*workspace_branches(host.ctx, wt))["upstream"], "origin/" + branch);
        EXPECT_EQ((*worktree_status(host.ctx, wt))["base"], "main");

        auto merged = worktree_merge(host.ctx, wt);
        ASSERT_TRUE(merged.ok()) << merged.error();
        EXPECT_EQ((*merged)["merged"], true);
        EXPECT_EQ(read_file(repo + "/a.txt"), "two\n");
        EXPECT_EQ(git(repo, {"log", "-1", "--format=%s"}), "合并工作树 " + branch + "\n");
        // Takes main back to its start, so that the second round's check of a.txt cannot pass on
        // what the first round merged.
        sh(repo, "git reset -q --hard " + main_before);
    }
}

TEST_F(Worktrees, RefusesWhenTheBaseCheckoutHasChangesInFilesTheMergeTouches) {
    const std::string wt = create()["path"];
    sh(wt, "printf 'two\\n' > a.txt");
    sh(repo, "printf 'local\\n' > a.txt");
    // The worktree's change is uncommitted, so its state is compared too: a refusal must not leave
    // that work behind as a commit.
    const std::string before = state(repo), worktree_before = state(wt);
    auto merged = worktree_merge(host.ctx, wt);
    ASSERT_FALSE(merged.ok());
    EXPECT_EQ(merged.error(), "无法合并：main 所在的工作区中这些文件有未提交的更改：a.txt。请先提交或还原它们。");
    EXPECT_EQ(state(repo), before);
    EXPECT_EQ(state(wt), worktree_before);
}

TEST_F(Worktrees, AConflictIsShownAndItsAbortLeavesBothSidesAsTheyWere) {
    const std::string wt = create()["path"];
    sh(repo, "printf 'main side\\n' > a.txt; git commit -qam main-side");
    sh(wt, "printf 'worktree side\\n' > a.txt; printf 'n\\n' > new.txt");
    const std::string before = state(repo), worktree_before = state(wt);

    auto merged = worktree_merge(host.ctx, wt);
    ASSERT_TRUE(merged.ok()) << merged.error();
    // A conflict comes back as a successful result with merged false, so callers have to read that
    // field and not just ok(). new.txt exists on one side and is not listed.
    EXPECT_EQ((*merged)["merged"], false);
    EXPECT_EQ((*merged)["conflicts"], Json::array({"a.txt"}));
    EXPECT_NE(read_file(repo + "/a.txt").find("<<<<<<<"), std::string::npos);
    // A second merge waits for this one.
    EXPECT_EQ(worktree_merge(host.ctx, wt).error(), "无法合并：main 所在的工作区中还有一次未完成的合并");

    // The call names the worktree, but the unfinished merge it ends is in the checkout of main.
    ASSERT_TRUE(worktree_merge_abort(host.ctx, wt).ok());
    EXPECT_EQ(state(repo), before);
    // The worktree's work had to take part in the merge, and after the abort it must be
    // uncommitted again, on the same HEAD as before.
    EXPECT_EQ(state(wt), worktree_before);
}

TEST_F(Worktrees, AMergeDriverOfTheRepositoryNeverRuns) {
    const std::string ran = dir / "ran";
    // The attribute ties a.txt to a driver that would create the file `ran` and then fail, so
    // running it would leave a trace.
    sh(repo,
       "printf 'a.txt merge=evil\\n' > .gitattributes; git add .gitattributes; git commit -qm attrs; "
       "git config merge.evil.driver 'touch " +
           ran + "; false'");
    const std::string wt = create()["path"];
    // Both sides must change a.txt, because git takes a one-sided change without calling a merge
    // driver. Main adds a line after "one" and the worktree adds one before it, which gives zero,
    // one, main.
    sh(repo, "printf 'one\\nmain\\n' > a.txt; git commit -qam main-side");
    sh(wt, "printf 'zero\\none\\n' > a.txt");
    auto merged = worktree_merge(host.ctx, wt);
    ASSERT_TRUE(merged.ok()) << merged.error();
    EXPECT_EQ((*merged)["merged"], true);
    EXPECT_EQ(read_file(repo + "/a.txt"), "zero\none\nmain\n");
    EXPECT_FALSE(fs::exists(ran));
}

TEST_F(Worktrees, RemovesOneAndPrunesOneWhoseFolderIsGone) {
    const std::string kept = create()["path"];
    Json gone = create();
    const std::string gone_path = gone["path"];
    // An untracked file makes git's plain worktree remove refuse; worktree_remove is expected to
    // succeed all the same.
    sh(kept, "printf 'x\\n' > x.txt");
    ASSERT_TRUE(worktree_remove(host.ctx, kept).ok());
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(worktree_remove(host.ctx, repo).error(), "无法删除工作树：这是仓库的主工作区");

    // Deleting the folder behind git's back leaves its record in the repository, so the worktree
    // is still listed, as missing, until the prune.
    fs::remove_all(gone_path);
    auto listed = worktree_list(host.ctx, repo);
    ASSERT_EQ((*listed)["worktrees"].size(), 1u);
    EXPECT_EQ((*listed)["worktrees"][0]["missing"], true);
    ASSERT_TRUE(worktree_prune(host.ctx, repo).ok());
    EXPECT_EQ((*worktree_list(host.ctx, repo))["worktrees"].size(), 0u);
    // The branch of a pruned worktree keeps its commits; that of a removed one is gone.
    EXPECT_EQ(git(repo, {"branch", "--list", "corvane/*", "--format=%(refname:short)"}),
              gone["branch"].get<std::string>() + "\n");
}

}  // namespace
}  // namespace corvane::workspace
