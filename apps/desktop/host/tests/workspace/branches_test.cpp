/*
 * Runs the branch and push operations against real git repositories in a temporary folder. The
 * fixture makes a work repository and a bare one to serve as its remote. Tests change them through
 * the workspace functions or plain shell commands, then read the result back through
 * workspace_branches or git itself. Refusals are compared by their full text where it is fixed,
 * and several tests also check that nothing changed. The last test feeds push_settings a made-up
 * configuration, without a repository.
 */
#include "lib/workspace/branches.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/push_settings.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::ScopedGitHome;
using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

namespace fs = std::filesystem;
using namespace std::literals;

// A repository with one commit on main, and a bare repository beside it as its remote.
class Branches : public ::testing::Test {
protected:
    // The two repositories are not joined yet, so a test that adds no remote sees a repository
    // without one.
    void SetUp() override {
        fs::create_directories(dir / "home");
        write_file(dir / "home/.gitconfig", "[user]\n\tname = Ada\n\temail = ada@example.com\n");
        sh(dir.path(),
           "git init -q --bare -b main remote.git\n"
           "git init -q -b main ws; cd ws; printf 'a\\n' > a.txt; printf 's\\n' > same.txt; git add -A; "
           "git commit -qm first");
    }
    void add_remote() { sh(ws, "git remote add origin '" + (dir / "remote.git") + "'"); }
    // A failed status is recorded as a test failure and gives an empty Json, since a function that
    // returns a value cannot use ASSERT.
    Json status() {
        auto s = workspace_branches(host.ctx, ws);
        EXPECT_TRUE(s.ok()) << s.error();
        return s ? *s : Json();
    }
    // Puts the status in one line: branch, upstream, commits ahead, commits behind. Without an
    // upstream the second part is empty, which leaves two spaces, as in "main  +0 -0".
    std::string counts() {
        auto s = status();
        return s["branch"].get<std::string>() + " " + s["upstream"].get<std::string>() + " +" +
               std::to_string(s["ahead"].get<long long>()) + " -" + std::to_string(s["behind"].get<long long>());
    }
    std::string git(const std::vector<std::string>& args) {
        auto out = run_git(ws, args);
        EXPECT_TRUE(out.ok()) << out.error();
        return out ? *out : "";
    }
    // Success becomes "", so comparing with an expected error text fails both when the operation
    // went through and when it failed for another reason.
    std::string error_of(const Result<Json>& r) { return r.ok() ? "" : r.error(); }

    // dir comes first because the members below are built from its path, and it is destroyed after
    // them.
    TempFolder dir;
    ScopedGitHome home{dir / "home"};
    TestHost host{dir.path()};
    std::string ws = dir / "ws";
};

TEST_F(Branches, CreatesSwitchesAndPushesWithCountsBeforeAndAfter) {
    add_remote();
    EXPECT_EQ(counts(), "main  +0 -0");
    EXPECT_EQ(status()["remote"], "origin");
    EXPECT_EQ(status()["remote_url"], dir / "remote.git");

    // The first push sets the upstream.
    auto pushed = workspace_push(host.ctx, ws);
    ASSERT_TRUE(pushed.ok()) << pushed.error();
    EXPECT_EQ(counts(), "main origin/main +0 -0");

    ASSERT_TRUE(workspace_branch_create(host.ctx, ws, "feature/x").ok());
    sh(ws, "printf 'b\\n' > b.txt; git add b.txt; git commit -qm second");
    // The branch has a commit the remote lacks, yet ahead is 0: without an upstream there is
    // nothing to count against.
    EXPECT_EQ(counts(), "feature/x  +0 -0");
    ASSERT_TRUE(workspace_push(host.ctx, ws).ok());
    EXPECT_EQ(counts(), "feature/x origin/feature/x +0 -0");
    sh(ws, "printf 'c\\n' > c.txt; git add c.txt; git commit -qm third");
    EXPECT_EQ(counts(), "feature/x origin/feature/x +1 -0");
    ASSERT_TRUE(workspace_push(host.ctx, ws).ok());
    EXPECT_EQ(counts(), "feature/x origin/feature/x +0 -0");
    // Asks the bare repository itself, so this proves the commits arrived, not just that the local
    // tracking branch moved.
    EXPECT_EQ(git({"--git-dir", dir / "remote.git", "log", "--format=%s", "feature/x"}), "third\nsecond\nfirst\n");
    // Drops "third" and "second" locally while the upstream keeps them, hence 2 behind.
    sh(ws, "git reset -q --hard HEAD~2");
    EXPECT_EQ(counts(), "feature/x origin/feature/x +0 -2");

    ASSERT_TRUE(workspace_branch_switch(host.ctx, ws, "main").ok());
    EXPECT_EQ(counts(), "main origin/main +0 -0");
    EXPECT_EQ(status()["branches"], (Json{"feature/x", "main"}));
}

// Nothing is touched when a change would be overwritten; a change in a file both branches hold
// alike comes along.
TEST_F(Branches, ASwitchThatWouldOverwriteAChangeIsRefused) {
    // The branch other changes a.txt alone, so same.txt is identical on both branches.
    sh(ws, "git switch -q -c other; printf 'a2\\n' > a.txt; git commit -qam other; git switch -q main");
    write_file(ws + "/a.txt", "mine\n");
    write_file(ws + "/same.txt", "kept\n");
    auto refused = workspace_branch_switch(host.ctx, ws, "other");
    EXPECT_EQ(error_of(refused), "无法切换分支：切换到 other 会覆盖这些文件未提交的更改：a.txt。请先提交或还原这些更改。");
    EXPECT_EQ(counts(), "main  +0 -0");
    // Both edits are still there and unstaged after the refusal.
    EXPECT_EQ(git({"status", "--porcelain"}), " M a.txt\n M same.txt\n");

    // Giving up the edit to a.txt is enough; the one to same.txt does not stand in the way and is
    // carried over.
    sh(ws, "git checkout -q -- a.txt");
    ASSERT_TRUE(workspace_branch_switch(host.ctx, ws, "other").ok());
    EXPECT_EQ(counts(), "other  +0 -0");
    EXPECT_EQ(git({"status", "--porcelain"}), " M same.txt\n");
}

TEST_F(Branches, RefusesBadInputAndChangesNothing) {
    // Refs and work tree state together, compared again after all the refusals, so a branch left
    // behind by a refused call would show.
    const std::string before = git({"for-each-ref"}) + git({"status", "--porcelain"});
    struct Case {
        // Create and switch have the same signature, so a function pointer lets them share one
        // table.
        Result<Json> (*run)(HostContext&, const std::string&, const std::string&);
        std::string name;
        std::string error;
    };
    // A lone space counts as an empty name. "-f" has to be refused as a name and must not be taken
    // for an option.
    const Case cases[] = {
        {workspace_branch_create, " ", "无法新建分支：分支名不能为空"},
        {workspace_branch_create, "bad..name", "无法新建分支：git 不接受这个分支名：bad..name"},
        {workspace_branch_create, "with space", "无法新建分支：git 不接受这个分支名：with space"},
        {workspace_branch_create, "-f", "无法新建分支：git 不接受这个分支名：-f"},
        {workspace_branch_create, "main", "无法新建分支：分支 main 已存在"},
        {workspace_branch_switch, "nowhere", "无法切换分支：没有分支 nowhere"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.run(host.ctx, ws, c.name)), c.error) << c.name;
    // add_remote was not called, so there is nowhere to push to.
    EXPECT_EQ(error_of(workspace_push(host.ctx, ws)), "无法推送：仓库还没有远程仓库");
    EXPECT_EQ(git({"for-each-ref"}) + git({"status", "--porcelain"}), before);
}

// The remote's own hook turns the push down: git's words reach the user, and no upstream is set.
TEST_F(Branches, APushTheRemoteRejectsShowsGitsMessage) {
    add_remote();
    sh(dir / "remote.git", "printf '#!/bin/sh\\necho not on this server >&2\\nexit 1\\n' > hooks/pre-receive; chmod +x hooks/pre-receive");
    auto pushed = workspace_push(host.ctx, ws);
    ASSERT_FALSE(pushed.ok());
    EXPECT_TRUE(pushed.error().starts_with("无法推送：")) << pushed.error();
    // git puts "remote: " before what a hook prints on the other side, so this finds the hook's
    // own words; the next check finds git's verdict.
    EXPECT_NE(pushed.error().find("remote: not on this server"), std::string::npos) << pushed.error();
    EXPECT_NE(pushed.error().find("pre-receive hook declined"), std::string::npos) << pushed.error();
    EXPECT_EQ(counts(), "main  +0 -0");
}

// The repository's own SSH command and pre-push hook do not run; the user's SSH command does.
TEST_F(Branches, APushRunsTheUsersProgramsNotTheRepositorys) {
    const std::string marks = dir / "marks";
    fs::create_directories(marks);
    // Replaces the file from SetUp. The command leaves its mark and then returns false, so the
    // push fails without any connection.
    write_file(dir / "home/.gitconfig", "[user]\n\tname = Ada\n\temail = ada@example.com\n[core]\n\tsshCommand = touch '" +
                                            marks + "/user'; false\n");
    // The host:path form makes git use SSH, which brings the SSH command into play. The
    // repository's command and its hook would leave marks of their own.
    sh(ws, "git remote add origin example.invalid:repo.git; git config core.sshCommand \"touch '" + marks +
               "/repository'; false\"; printf '#!/bin/sh\\ntouch " + marks +
               "/hook\\n' > .git/hooks/pre-push; chmod +x .git/hooks/pre-push");
    // Failure is expected here; what matters is which marks exist afterwards.
    EXPECT_FALSE(workspace_push(host.ctx, ws).ok());
    EXPECT_TRUE(fs::exists(marks + "/user"));
    EXPECT_FALSE(fs::exists(marks + "/repository"));
    EXPECT_FALSE(fs::exists(marks + "/hook"));
}

// A folder inside the workspace as the remote would run hooks the agent could have written.
TEST_F(Branches, ARemoteInsideTheWorkspaceIsNotPushedTo) {
    // The remote is given as a relative path, so it has to be resolved against the workspace to be
    // recognised as inside it.
    sh(ws, "git init -q --bare inner.git; git remote add origin ./inner.git");
    EXPECT_EQ(error_of(workspace_push(host.ctx, ws)), "无法推送：远程仓库在工作区内（./inner.git），推送会在沙箱外运行它的钩子");
}

TEST(PushSettings, ReplacesTheRepositorysProgramsWithTheUsers) {
    // An entry is scope, key and value. "global" stands for the user's settings and "local" for
    // the repository's.
    const std::vector<ConfigEntry> entries = {
        {"global", "credential.helper", "store"},
        {"global", "credential.https://example.com.helper", "cache"},
        {"global", "gpg.program", "gpg2"},
        {"local", "credential.helper", "!evil"},
        {"local", "core.askpass", "evil"},
        {"local", "gpg.program", "evil"},
        {"local", "protocol.ext.allow", "always"},
        {"local", "core.gitproxy", "evil"},
        {"local", "user.name", "Eve"},
    };
    auto s = push_settings(entries, [](const char*) { return false; });
    ASSERT_TRUE(s.ok());
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // A repository setting is replaced by the user's value, as gpg.program is by gpg2, or blanked
    // when the user has none, as core.askpass is. The order matters for credential.helper: git
    // collects helpers in a list, and an empty value clears it, so the blank must come before the
    // user's own.
    EXPECT_EQ(s->extras.config, (Pairs{{"core.askpass", ""},
                                       {"gpg.program", "gpg2"},
                                       {"protocol.ext.allow", "never"},
                                       {"credential.helper", ""},
                                       {"credential.helper", "store"},
                                       {"credential.https://example.com.helper", "cache"}}));
    // The proxy is overridden through the environment, not the configuration.
    EXPECT_EQ(s->extras.env, (Pairs{{"GIT_PROXY_COMMAND", ""}}));
    // Names the repository's keys that were set aside. user.name is not among them, since it runs
    // no program.
    EXPECT_EQ(s->ignored, (std::vector<std::string>{"credential.helper", "core.askpass", "gpg.program",
                                                    "protocol.ext.allow", "core.gitproxy"}));

    // This key makes git hand the remote to a helper program, so the push is refused instead of
    // adjusted.
    auto helper = push_settings({{"local", "remote.origin.vcs", "evil"}}, [](const char*) { return false; });
    EXPECT_FALSE(helper.ok());
    // The listing separates scope and entry with NUL, and key from value with a line break. The sv
    // suffix keeps the embedded NULs; a plain C string would end after "local". "flag" has no line
    // break and so gets an empty value.
    auto listed = parse_config_listing("local\0core.bare\nfalse\0global\0flag\0"sv);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].key, "flag");
    EXPECT_EQ(listed[1].value, "");
}

}  // namespace
}  // namespace corvane::workspace
