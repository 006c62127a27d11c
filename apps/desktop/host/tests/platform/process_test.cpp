// The process layer against its own real child program, on every platform.
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/platform_expect.hpp"
#include "support/temp_files.hpp"
#include "support/test_child.hpp"

namespace corvane::platform {
namespace {

using testing::number_written_to;
using testing::test_child;

// True once the process is gone within the given time. A watch that cannot be opened also counts
// as ended, so a true result proves something only if the same pid was seen running before. With 0
// seconds it asks about this moment.
bool ends_within_seconds(int pid, int seconds) {
    auto watch = watch_exit(pid);
    return !watch.ok() || (*watch)->ended_within(std::chrono::seconds(seconds));
}

TEST(Spawn, PassesArgumentsAndEnvironmentAsGiven) {
    testing::set_env("CORVANE_KEPT", "host");
    testing::set_env("CORVANE_REPLACED", "old");
    testing::set_env("CORVANE_HOST_ONLY", "host");
    testing::set_env("CORVANE_REMOVED", "host");
    // Set in the host but withheld by name: the child must report it as unset although no case
    // lists it in removed_env.
    keep_from_children("CORVANE_HOST_ONLY");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> extra_env;
        std::string out;
        std::vector<std::string> removed_env = {};
    };
    // The child closes each value with a bar, so the empty argument shows up as two bars in a row
    // instead of vanishing. The value x=y holds an equals sign of its own and must arrive uncut.
    // In the last case CORVANE_REPLACED is both removed and given anew, and the given value wins:
    // the child prints new, neither old nor unset.
    const Case cases[] = {
        // Arguments reach the child whole, whatever the platform's command-line rules make of them.
        {{"args", "a b", "", "say \"hi\"", "back\\slash\\", "tail\\\\\"q", "工作区 文件"},
         {},
         "a b||say \"hi\"|back\\slash\\|tail\\\\\"q|工作区 文件|"},
        {{"env", "CORVANE_KEPT", "CORVANE_REPLACED", "CORVANE_ADDED", "CORVANE_HOST_ONLY"},
         {{"CORVANE_REPLACED", "new"}, {"CORVANE_ADDED", "x=y"}},
         "host|new|x=y|unset|"},
        {{"env", "CORVANE_REMOVED", "CORVANE_KEPT", "CORVANE_REPLACED"},
         {{"CORVANE_REPLACED", "new"}},
         "unset|host|new|",
         {"CORVANE_REMOVED", "CORVANE_REPLACED"}},
    };
    for (const auto& c : cases) {
        auto out = run_captured({.argv = test_child(c.args), .extra_env = c.extra_env, .removed_env = c.removed_env});
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out->out, c.out);
        EXPECT_EQ(out->code, 0);
    }
}

TEST(Spawn, RunsInTheGivenFolder) {
    testing::TempFolder folder;
    auto out = run_captured({.argv = test_child({"cwd"}), .cwd = folder.str()});
    ASSERT_TRUE(out.ok()) << out.error();
    // Compared as folders on disk, not as text, because the child may spell the same folder
    // differently, for instance with a symbolic link resolved.
    EXPECT_TRUE(std::filesystem::equivalent(out->out, folder.str())) << out->out;
}

TEST(Spawn, RunsAChildBelowTheHostsPriorityWhenAsked) {
    auto normal = run_captured({.argv = test_child({"priority"})});
    auto below = run_captured({.argv = test_child({"priority"}), .below_host_priority = true});
    ASSERT_TRUE(normal.ok() && below.ok());
#ifdef _WIN32
    EXPECT_EQ(normal->out, "other");
    EXPECT_EQ(below->out, "below normal");
#else
    // Ten steps nicer than the host's own level, capped at 19, the weakest there is: a host at 0
    // gives 10, one at 12 gives 19 and not 22.
    EXPECT_EQ(std::stoi(below->out), std::min(std::stoi(normal->out) + 10, 19));
#endif
}

TEST(Spawn, CollectsLargeOutputOnBothStreamsAndTheExitCode) {
    // Both streams well past a pipe buffer, interleaved, so a reader of one stream alone would stall.
    auto out = run_captured({.argv = test_child({"flood", "3000", "3"})});
    ASSERT_TRUE(out.ok()) << out.error();
    // Line ends as the platform writes them.
    EXPECT_GE(out->out.size(), 3000u * 33);
    // Each of the 3000 lines takes 33 bytes with a bare newline or 34 with a carriage return
    // before it, so a whole stream is 99000 to 102000 bytes.
    EXPECT_LE(out->out.size(), 3000u * 34);
    EXPECT_EQ(out->err.size(), out->out.size());
    EXPECT_EQ(out->code, 3);
}

TEST(Spawn, KeepsCapturedOutputWithinTheLimit) {
    // The limit holds for each stream by itself: both carry at least 99000 bytes here, so both
    // report truncation.
    auto out = run_captured({.argv = test_child({"flood", "3000", "0"}), .capture_limit = 1000});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out.size(), 1000u);
    EXPECT_TRUE(out->out_truncated);
    EXPECT_TRUE(out->err_truncated);
}

TEST(Spawn, KillEndsAChildAndWaitReportsIt) {
    auto child = spawn({.argv = test_child({"sleep", "30"})});
    ASSERT_TRUE(child.ok()) << child.error();
    EXPECT_TRUE((*child)->running());
    ASSERT_TRUE((*child)->kill().ok());
    EXPECT_EQ(*(*child)->wait(), testing::kKilledExitCode);
    EXPECT_FALSE((*child)->running());
}

TEST(Spawn, AStartFailureCarriesTheSystemsText) {
    testing::TempFolder folder;
    // One case lacks the program, the other has a good program but no folder to start in. Both
    // must fail in spawn itself, not later as an exit code of the child.
    const SpawnOptions cases[] = {
        {.argv = {(std::filesystem::path(folder.str()) / "corvane-no-such-program").string()}},
        {.argv = test_child({"sleep", "0"}), .cwd = folder / "missing"},
    };
    for (const auto& options : cases) {
        auto child = spawn(options);
        ASSERT_FALSE(child.ok()) << options.argv[0];
        EXPECT_NE(child.error().find("(os error "), std::string::npos) << child.error();
    }
}

// A group (a job object on Windows) ends whole: what the leader started goes with it. A child
// meant to die with the host ends when its host is killed, without any exit handler.
TEST(ProcessTree, EndsWithItsLeaderOrItsHost) {
    struct Case {
        const char* mode;
        bool group;
    };
    // In plain mode the whole group is killed. In the other mode only the parent is, so the
    // grandchild's end must come from its tie to the parent.
    for (const Case c : {Case{"plain", true}, Case{"die-with-host", false}}) {
        testing::TempFolder folder;
        const std::string pid_file = folder / "pid";
        auto parent = spawn({.argv = test_child({"parent", pid_file, c.mode}), .new_process_group = c.group});
        ASSERT_TRUE(parent.ok()) << parent.error();
        const int grandchild = number_written_to(pid_file);
        ASSERT_GT(grandchild, 0) << c.mode;
        // The grandchild must be seen alive first, or the check after the kill would also pass for
        // one that had already ended by itself.
        EXPECT_FALSE(ends_within_seconds(grandchild, 0)) << c.mode;
        if (c.group) {
            ASSERT_TRUE(kill_process_group((*parent)->pid()).ok());
        } else {
            ASSERT_TRUE((*parent)->kill().ok());
        }
        EXPECT_TRUE(ends_within_seconds(grandchild, 10)) << c.mode << ": the grandchild outlived its parent";
        (void)(*parent)->wait();
    }
}

}  // namespace
}  // namespace corvane::platform
