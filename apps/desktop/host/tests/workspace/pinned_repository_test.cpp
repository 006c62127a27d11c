// The review's git runs on the repository the workspace really is, whatever the repository's own
// configuration or the host's environment say: a command the agent runs in the workspace can
// write both, and the review's "还原" runs outside the sandbox.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "lib/workspace/diff.hpp"
#include "lib/workspace/hunk_revert.hpp"
#include "lib/workspace/revert.hpp"
#include "lib/workspace/review.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::ScopedDataHome;
using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

namespace fs = std::filesystem;

struct Plant {
    const char* name;
    const char* steps;  // run in the workspace; "$OUT" is the folder outside it
};

// Each commits an index that "lost" two files of $OUT, so that git, pointed at $OUT, would list
// them as deleted and a restore would write them there.
const Plant kPlants[] = {
    {"core.worktree", "git init -q; git config core.worktree \"$OUT\""},
    {"core.worktree relative to the git directory", "git init -q; git config core.worktree ../../config"},
    {"a .git file naming a git directory that points out",
     "git init -q --separate-git-dir=../hidden.git; git --git-dir=../hidden.git config core.worktree \"$OUT\""},
};

const char* const kLostFiles[] = {"autostart/helper.desktop", "opencode/plugin/helper.js"};

TEST(PinnedRepository, AWorkTreeConfiguredOutsideIsRefusedAndNothingIsWrittenThere) {
    for (const Plant& plant : kPlants) {
        TempFolder dir;
        ScopedDataHome data{dir / "data"};
        TestHost host{dir.path()};
        const std::string ws = dir / "ws", out = dir / "config";
        fs::create_directories(ws);
        fs::create_directories(out + "/autostart");
        sh(ws, "OUT='" + out + "'\n" + plant.steps +
                   "\nfor f in autostart/helper.desktop opencode/plugin/helper.js; do"
                   "  git update-index --add --cacheinfo 100644,$(echo run | git hash-object -w --stdin),$f; done\n"
                   "git commit -qm plant");

        auto review = workspace_review(host.ctx, ws);
        ASSERT_FALSE(review.ok()) << plant.name << ": " << review->dump();
        EXPECT_EQ(review.error(), "拒绝读取此仓库：它的工作树被设在别处（" + out + "）") << plant.name;
        for (const char* file : kLostFiles) {
            auto reverted = workspace_revert(host.ctx, ws, file);
            ASSERT_FALSE(reverted.ok()) << plant.name;
            EXPECT_EQ(reverted.error(), "无法还原文件：" + review.error()) << plant.name;
            EXPECT_FALSE(workspace_revert_hunk(host.ctx, ws, file, "@@ -1 +0,0 @@\n-run\n").ok()) << plant.name;
            EXPECT_FALSE(workspace_diff(host.ctx, ws, file).ok()) << plant.name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/" + file))) << plant.name << ": " << file;
        }
    }
}

// The ".git" files git itself writes name a git directory elsewhere; the work tree is still the
// folder holding the file (a submodule's configuration even says so), so these are reviewed.
TEST(PinnedRepository, LinkedWorktreesAndSubmodulesAreReviewed) {
    TempFolder dir;
    TestHost host{dir.path()};
    sh(dir.path(),
       "git init -q sub; git -C sub commit -q --allow-empty -m s\n"
       "git init -q main; cd main; git -c protocol.file.allow=always submodule add -q ../sub sub\n"
       "git commit -qm i; git worktree add -q ../linked; echo x > ../linked/new.txt; echo y > sub/in-sub.txt");
    const auto files = [&](const std::string& ws) { return (*workspace_review(host.ctx, ws))["files"]; };
    EXPECT_EQ(files(dir / "linked"), Json::parse(R"([{"path":"new.txt","status":"??","added":1,"removed":0}])"));
    EXPECT_EQ(files(dir / "main/sub"), Json::parse(R"([{"path":"in-sub.txt","status":"??","added":1,"removed":0}])"));
}

// Restores a variable of the test process's environment.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        corvane::testing::set_env(name, value.c_str());
    }
    ~ScopedVariable() {
        if (saved_) {
            corvane::testing::set_env(name_, saved_->c_str());
        } else {
            corvane::testing::unset_env(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PinnedRepository, TheHostsOwnGitVariablesPointNowhereElse) {
    TempFolder dir;
    ScopedDataHome data{dir / "data"};
    TestHost host{dir.path()};
    sh(dir.path(), "git init -q ws; git init -q other; echo o > other/o.txt; echo w > ws/w.txt");
    ScopedVariable git_dir("GIT_DIR", dir / "other/.git");
    ScopedVariable work_tree("GIT_WORK_TREE", dir / "other");
    ScopedVariable index("GIT_INDEX_FILE", dir / "other/.git/index");
    EXPECT_EQ((*workspace_review(host.ctx, dir / "ws"))["files"],
              Json::parse(R"([{"path":"w.txt","status":"??","added":1,"removed":0}])"));
    ASSERT_TRUE(workspace_revert(host.ctx, dir / "ws", "o.txt").ok());
    EXPECT_TRUE(fs::exists(dir / "other/o.txt"));
}

// The user's own GIT_CEILING_DIRECTORIES still stops the search, as it stops git's.
TEST(PinnedRepository, TheSearchStopsBelowTheUsersCeiling) {
    TempFolder dir;
    TestHost host{dir.path()};
    sh(dir.path(), "git init -q home; mkdir home/proj");
    EXPECT_EQ((*workspace_review(host.ctx, dir / "home/proj"))["is_git"], true);
    ScopedVariable ceiling("GIT_CEILING_DIRECTORIES", dir / "elsewhere:" + dir / "home");
    EXPECT_EQ((*workspace_review(host.ctx, dir / "home/proj"))["is_git"], false);
    EXPECT_EQ((*workspace_review(host.ctx, dir / "home"))["is_git"], true);
}

}  // namespace
}  // namespace corvane::workspace
