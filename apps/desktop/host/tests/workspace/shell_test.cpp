#include <gtest/gtest.h>

#include <future>

#include "lib/workspace/workspace_commands.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;

TEST(RunCommand, AFailingCommandIsAnOrdinaryResult) {
    TempFolder dir;
    TestHost host(dir.path());
    auto out = run_command(host.ctx, dir.path(), "pwd; printf 'bad \\377\\n' >&2; exit 7");
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, Json::parse(R"({"code":7,"stdout":")" + dir.path() + R"(\n","stderr":"bad \ufffd\n"})"));
}

TEST(RunCommand, ShellCharactersReachTheShellAndStdinIsEmpty) {
    TempFolder dir;
    TestHost host(dir.path());
    auto out = run_command(host.ctx, dir.path(), "echo \"a & b\" | tr a z; cat; echo done");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ((*out)["stdout"], "z & b\ndone\n");
}

TEST(RunCommand, AMissingFolderCannotStart) {
    TempFolder dir;
    TestHost host(dir.path());
    for (const std::string& folder : {dir / "missing", std::string()}) {
        auto out = run_command(host.ctx, folder, "true");
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), "无法执行命令：No such file or directory (os error 2)");
    }
}

TEST(RunCommand, TwoCallsAtOnceBothAnswer) {
    TempFolder dir;
    TestHost host(dir.path());
    // The first waits for a file only the second creates, so they must run side by side.
    auto first = std::async(std::launch::async, [&] {
        return run_command(host.ctx, dir.path(),
                           "i=0; until [ -e flag ]; do i=$((i+1)); [ $i -lt 500 ] || exit 9; "
                           "sleep 0.01; done; echo first");
    });
    auto second =
        std::async(std::launch::async, [&] { return run_command(host.ctx, dir.path(), "touch flag; echo second"); });
    auto a = first.get();
    auto b = second.get();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ((*a)["code"], 0);
    EXPECT_EQ((*a)["stdout"], "first\n");
    EXPECT_EQ((*b)["stdout"], "second\n");
}

}  // namespace
}  // namespace corvane::workspace
