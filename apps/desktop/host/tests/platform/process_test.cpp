#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::platform {
namespace {

TEST(Spawn, PassesArgumentsEnvironmentAndFolder) {
    ::setenv("CORVANE_KEPT", "host", 1);
    ::setenv("CORVANE_REPLACED", "old", 1);
    ::setenv("CORVANE_HOST_ONLY", "host", 1);
    keep_from_children("CORVANE_HOST_ONLY");
    auto out = run_captured({.argv = {"sh", "-c",
                                      "pwd; printf '%s|' \"$0\" \"$CORVANE_KEPT\" \"$CORVANE_REPLACED\" "
                                      "\"$CORVANE_ADDED\" \"${CORVANE_HOST_ONLY-unset}\"",
                                      "a b"},
                             .cwd = "/usr",
                             .extra_env = {{"CORVANE_REPLACED", "new"}, {"CORVANE_ADDED", "x=y"}}});
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out, "/usr\na b|host|new|x=y|unset|");
    EXPECT_EQ(out->code, 0);
}

TEST(Spawn, CollectsLargeOutputOnBothStreamsAndTheExitCode) {
    // Both streams well past a pipe buffer, interleaved, so a reader of one stream alone would stall.
    auto out = run_captured({.argv = {"sh", "-c",
                                      "i=0; while [ $i -lt 3000 ]; do echo oooooooooooooooooooooooooooooooo; "
                                      "echo eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee >&2; i=$((i+1)); done; exit 3"}});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out.size(), 3000u * 33);
    EXPECT_EQ(out->err.size(), 3000u * 33);
    EXPECT_EQ(out->code, 3);
}

TEST(Spawn, ChildKeepsOnlyItsStandardStreams) {
    // Another thread's descriptor opened without close-on-exec, as some libraries leave theirs.
    // A high number, so ls's own descriptor for the folder cannot take it.
    int opened = ::open("/dev/null", O_RDONLY);
    int leaked = ::fcntl(opened, F_DUPFD, 200);
    ::close(opened);
    ASSERT_GE(leaked, 200);
    auto out = run_captured({.argv = {"sh", "-c", "ls /proc/self/fd"}});
    ::close(leaked);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->out.find(std::to_string(leaked) + "\n"), std::string::npos) << out->out;
}

TEST(Spawn, ReportsWhyAChildCouldNotStart) {
    struct Case {
        SpawnOptions options;
        std::string error;
    };
    const Case cases[] = {
        {{.argv = {"corvane-no-such-program"}}, "No such file or directory (os error 2)"},
        {{.argv = {"true"}, .cwd = "/corvane/missing"}, "No such file or directory (os error 2)"},
        {{.argv = {"/tmp"}}, "Permission denied (os error 13)"},  // a folder is no program
    };
    for (const auto& c : cases) {
        auto child = spawn(c.options);
        ASSERT_FALSE(child.ok()) << c.options.argv[0];
        EXPECT_EQ(child.error(), c.error);
    }
}

TEST(Spawn, KillEndsAChildAndWaitReportsTheSignal) {
    auto child = spawn({.argv = {"sleep", "30"}});
    ASSERT_TRUE(child.ok());
    EXPECT_TRUE((*child)->running());
    ASSERT_TRUE((*child)->kill().ok());
    EXPECT_EQ(*(*child)->wait(), 128 + 9);
    EXPECT_FALSE((*child)->running());
}

}  // namespace
}  // namespace corvane::platform
