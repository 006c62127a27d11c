// What only POSIX has: descriptors of the host, and errno texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process.hpp"

namespace corvane::platform {
namespace {

TEST(SpawnOnLinux, ChildKeepsOnlyItsStandardStreams) {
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

TEST(SpawnOnLinux, ReportsWhyAChildCouldNotStart) {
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

}  // namespace
}  // namespace corvane::platform
