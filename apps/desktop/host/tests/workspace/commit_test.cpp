/*
 * Commits chosen files through workspace_commit in a real repository and checks the result with
 * git. The fixture leaves a mix of staged, unstaged and untracked files, so the tests can tell
 * what a commit took and what it left alone. Refused commits are checked by comparing state()
 * before and after. The later tests cover the author's identity and the programs a repository
 * brings along: hooks are skipped until workspace_hooks_allow is given the digest that
 * workspace_hooks reported, and once more when they change.
 */
#include "lib/workspace/commit.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/hooks.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::read_file;
using testing::ScopedGitHome;
using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

namespace fs = std::filesystem;

class WorkspaceCommit : public ::testing::Test {
protected:
    // Leaves a.txt changed but unstaged, b.txt changed and staged, new.txt untracked and
    // staged.txt newly added to the index. The expected listings below depend on this mix.
    void SetUp() override {
        fs::create_directories(dir / "home");
        sh(dir.path(),
           "git init -q -b main ws; cd ws; printf 'a\\n' > a.txt; printf 'b\\n' > b.txt; git add -A; git commit -qm "
           "first\n"
           "printf 'a2\\n' > a.txt; printf 'b2\\n' > b.txt; git add b.txt; printf 'new\\n' > new.txt\n"
           "printf 'staged\\n' > staged.txt; git add staged.txt");
    }
    // Not part of SetUp, because one test needs the identity to be missing.
    void set_identity() { write_file(dir / "home/.gitconfig", "[user]\n\tname = Ada\n\temail = ada@example.com\n"); }
    std::string git(const std::vector<std::string>& args) {
        auto out = run_git(ws, args);
        EXPECT_TRUE(out.ok()) << out.error();
        return out ? *out : "";
    }
    // What a refused commit must leave as it was: the commits, the index and the work tree.
    std::string state() { return git({"rev-parse", "HEAD"}) + git({"status", "--porcelain", "-uall"}); }

    TempFolder dir;
    ScopedGitHome home{dir / "home"};
    TestHost host{dir.path()};
    std::string ws = dir / "ws";
};

TEST_F(WorkspaceCommit, CommitsTheChosenFilesOnlyThenAmends) {
    set_identity();
    // One unstaged and one untracked file: neither has to be staged beforehand.
    auto done = workspace_commit(host.ctx, ws, {"a.txt", "new.txt"}, "Second", CommitKind::New);
    ASSERT_TRUE(done.ok()) << done.error();
    // rev-parse ends its output with a line break, so only the 40 digits are compared.
    EXPECT_EQ((*done)["commit"], git({"rev-parse", "HEAD"}).substr(0, 40));
    // git's samples are not hooks.
    EXPECT_EQ((*done)["hooks_skipped"], false);
    EXPECT_EQ(git({"show", "--format=%s %an", "--name-only", "HEAD"}), "Second Ada\n\na.txt\nnew.txt\n");
    EXPECT_EQ(git({"show", "HEAD:a.txt"}), "a2\n");
    // What was staged in files not chosen stays staged, out of the commit.
    EXPECT_EQ(git({"diff", "--cached", "--name-only"}), "b.txt\nstaged.txt\n");

    // An amend replaces the commit and keeps its parent. If it added a commit on top instead,
    // HEAD~1 would differ at the end.
    const std::string parent = git({"rev-parse", "HEAD~1"});
    // An empty selection is accepted for an amend, where it changes just the message; for a new
    // commit it is refused.
    ASSERT_TRUE(workspace_commit(host.ctx, ws, {}, "Second, reworded", CommitKind::Amend).ok());
    EXPECT_EQ(git({"show", "--format=%s", "--name-only", "HEAD"}), "Second, reworded\n\na.txt\nnew.txt\n");
    // The chosen file joins those already in the commit, so the listing holds three files.
    ASSERT_TRUE(workspace_commit(host.ctx, ws, {"b.txt"}, "Second, with b", CommitKind::Amend).ok());
    EXPECT_EQ(git({"show", "--format=%s", "--name-only", "HEAD"}), "Second, with b\n\na.txt\nb.txt\nnew.txt\n");
    EXPECT_EQ(git({"rev-parse", "HEAD~1"}), parent);
    EXPECT_EQ(git({"diff", "--cached", "--name-only"}), "staged.txt\n");
}

// A staged rename is listed by its new name; the commit takes the old name's removal with it.
TEST_F(WorkspaceCommit, AStagedRenameIsCommittedWhole) {
    set_identity();
    // Puts b.txt back to its committed content first, so the move is a pure rename.
    sh(ws, "git reset -q -- b.txt; git checkout -- b.txt; git mv b.txt moved.txt");
    ASSERT_TRUE(workspace_commit(host.ctx, ws, {"moved.txt"}, "Move", CommitKind::New).ok());
    // R100 is a rename with identical content. Had the commit taken just the new name, git would
    // list moved.txt as added.
    EXPECT_EQ(git({"show", "-M", "--format=", "--name-status", "HEAD"}), "R100\tb.txt\tmoved.txt\n");
    EXPECT_EQ(git({"diff", "--cached", "--name-only"}), "staged.txt\n");
}

TEST_F(WorkspaceCommit, RefusesBadInputAndChangesNothing) {
    set_identity();
    fs::create_directories(dir / "outside");
    // The path out/x.txt looks as if it lay in the workspace, but the link leads outside, so
    // comparing the text of the path is not enough.
    fs::create_directory_symlink(dir / "outside", ws + "/out");
    write_file(dir / "outside/x.txt", "x\n");
    struct Case {
        std::vector<std::string> files;
        std::string message;
        CommitKind kind;
        std::string error;
    };
    // In the rows with an outside path, new.txt alone would be acceptable, so one bad path has to
    // stop the whole commit. The absolute path is tried with an amend, to cover that kind as well.
    const Case cases[] = {
        {{"a.txt"}, " \n\t", CommitKind::New, "无法提交：提交说明不能为空"},
        {{}, "m", CommitKind::New, "无法提交：没有选择要提交的文件"},
        {{"new.txt", "../outside/x.txt"}, "m", CommitKind::New, "无法提交：文件不在工作区内：../outside/x.txt"},
        {{"new.txt", dir / "outside/x.txt"},
         "m",
         CommitKind::Amend,
         "无法提交：文件不在工作区内：" + (dir / "outside/x.txt")},
        {{"new.txt", "out/x.txt"}, "m", CommitKind::New, "无法提交：文件不在工作区内：out/x.txt"},
    };
    // Taken after the link is made, since the link itself appears in the status as an untracked
    // file.
    const std::string before = state();
    for (const auto& c : cases) {
        auto done = workspace_commit(host.ctx, ws, c.files, c.message, c.kind);
        // ASSERT ends the test here, since a commit that went through would spoil the state the
        // later rows compare with.
        ASSERT_FALSE(done.ok()) << c.error;
        EXPECT_EQ(done.error(), c.error);
        EXPECT_EQ(state(), before) << c.error;
    }
    fs::create_directories(dir / "plain");
    auto plain = workspace_commit(host.ctx, dir / "plain", {"f"}, "m", CommitKind::New);
    EXPECT_EQ(plain.ok() ? "" : plain.error(), "无法提交：工作区不是 git 仓库");
}

// With no name and e-mail configured git would guess one from the account; the page is told
// instead, with its own text, and the identity it then sets is the one the commit carries.
TEST_F(WorkspaceCommit, AMissingIdentityIsReportedThenSet) {
    const std::string before = state();
    auto done = workspace_commit(host.ctx, ws, {"new.txt"}, "m", CommitKind::New);
    // The text is for the user; the code in the next check lets the page recognise this case
    // without reading the text.
    EXPECT_EQ(done.ok() ? "" : done.error(), kIdentityMissing);
    EXPECT_EQ(done.ok() ? "" : done.failure().code, "GIT_IDENTITY_MISSING");
    EXPECT_EQ(state(), before);

    // An address without "@" and a name with a line break are both refused.
    EXPECT_FALSE(workspace_git_identity(host.ctx, ws, "Ada", "not-an-address", IdentityScope::Repository).ok());
    EXPECT_FALSE(workspace_git_identity(host.ctx, ws, "Ada\nX", "a@example.com", IdentityScope::Repository).ok());
    // The spaces around the name are trimmed, as the author checked below shows.
    ASSERT_TRUE(workspace_git_identity(host.ctx, ws, " Ada ", "ada@example.com", IdentityScope::Repository).ok());
    ASSERT_TRUE(workspace_commit(host.ctx, ws, {"new.txt"}, "m", CommitKind::New).ok());
    EXPECT_EQ(git({"log", "-1", "--format=%an <%ae> %cn"}), "Ada <ada@example.com> Ada\n");
    // Repository scope must not write to the user's own configuration.
    EXPECT_FALSE(fs::exists(dir / "home/.gitconfig"));

    // Everywhere is the scope that does write it.
    ASSERT_TRUE(workspace_git_identity(host.ctx, ws, "Bo", "bo@example.com", IdentityScope::Everywhere).ok());
    EXPECT_EQ(read_file(dir / "home/.gitconfig"), "[user]\n\tname = Bo\n\temail = bo@example.com\n");
}

// The repository's hooks, wherever its configuration puts them, and its filter programs are its
// own programs: a commit from the review runs none of them.
TEST_F(WorkspaceCommit, RunsNoneOfTheRepositorysPrograms) {
    set_identity();
    // The four hooks go into both folders, and a hook that ran would leave a file ran-<name> in
    // the workspace. $PWD is filled in while the scripts are written, so the path does not depend
    // on where they run. The filter would leave ran-filter and pass the content on through cat.
    sh(ws,
       "mkdir -p hooks; for d in .git/hooks hooks; do for h in pre-commit commit-msg prepare-commit-msg post-commit; "
       "do\n"
       "printf '#!/bin/sh\\ntouch \"%s/ran-%s\"\\n' \"$PWD\" \"$h\" > $d/$h; chmod +x $d/$h; done; done\n"
       "git config filter.evil.clean \"touch $PWD/ran-filter; cat\"\n"
       "printf '*.txt filter=evil\\n' > .gitattributes");
    auto done = workspace_commit(host.ctx, ws, {"a.txt", "new.txt", ".gitattributes"}, "m", CommitKind::New);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ((*done)["hooks_skipped"], true);
    // The names are listed in alphabetical order.
    EXPECT_EQ((*done)["hooks"], (Json{"commit-msg", "post-commit", "pre-commit", "prepare-commit-msg"}));
    // Points git at the second folder, so the amend below tries the configured place as the first
    // commit tried the default one.
    sh(ws, "git config core.hooksPath hooks");
    ASSERT_TRUE(workspace_commit(host.ctx, ws, {"b.txt"}, "m2", CommitKind::Amend).ok());
    for (const auto& entry : fs::directory_iterator(ws)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("ran-")) << entry.path();
    }
    EXPECT_EQ(git({"show", "HEAD:a.txt"}), "a2\n");
}

// Hooks run once allowed as they are; a changed hook is not run until allowed again.
TEST_F(WorkspaceCommit, RunsTheHooksOnlyOnceAllowed) {
    set_identity();
    // The hook appends a line whenever it runs, so the file counts the runs: a single "ran" means
    // exactly one.
    sh(ws, "printf '#!/bin/sh\\necho ran >> \"%s/ran\"\\n' \"$PWD\" > .git/hooks/pre-commit; chmod +x .git/hooks/pre-commit");
    const std::string ran = ws + "/ran";
    auto status = workspace_hooks(host.ctx, ws);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ((*status)["hooks"], Json{"pre-commit"});
    EXPECT_EQ((*status)["allowed"], false);
    // Hooks that are not allowed do not block the commit; it goes through without them.
    ASSERT_TRUE(workspace_commit(host.ctx, ws, {"a.txt"}, "one", CommitKind::New).ok());
    EXPECT_FALSE(fs::exists(ran));

    // Permission is tied to the digest of the hooks as they are now, so any other text is refused.
    EXPECT_FALSE(workspace_hooks_allow(host.ctx, ws, "stale").ok());
    ASSERT_TRUE(workspace_hooks_allow(host.ctx, ws, (*status)["digest"]).ok());
    auto second = workspace_commit(host.ctx, ws, {"new.txt"}, "two", CommitKind::New);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ((*second)["hooks_skipped"], false);
    EXPECT_EQ(read_file(ran), "ran\n");

    // The agent could rewrite an allowed hook: it asks again, and does not run meanwhile.
    sh(ws, "printf '#!/bin/sh\\necho changed >> \"%s/ran\"\\n' \"$PWD\" > .git/hooks/pre-commit");
    // The script has new content, so the earlier permission no longer covers it.
    EXPECT_EQ((*workspace_hooks(host.ctx, ws))["allowed"], false);
    auto third = workspace_commit(host.ctx, ws, {"b.txt"}, "three", CommitKind::New);
    ASSERT_TRUE(third.ok()) << third.error();
    EXPECT_EQ((*third)["hooks_skipped"], true);
    // Still the one line from the second commit, and no "changed" beside it.
    EXPECT_EQ(read_file(ran), "ran\n");

    // A hook that refuses stops the commit, and its words reach the user.
    sh(ws, "printf '#!/bin/sh\\necho no commits today >&2\\nexit 1\\n' > .git/hooks/pre-commit");
    // The digest is read afresh because the script was just rewritten; the earlier one would no
    // longer match.
    ASSERT_TRUE(workspace_hooks_allow(host.ctx, ws, (*workspace_hooks(host.ctx, ws))["digest"]).ok());
    const std::string before = state();
    auto refused = workspace_commit(host.ctx, ws, {"staged.txt"}, "four", CommitKind::New);
    EXPECT_EQ(refused.ok() ? "" : refused.error(), "无法提交：no commits today");
    // The hook ran and refused, so HEAD has not moved and staged.txt is still staged.
    EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace corvane::workspace
