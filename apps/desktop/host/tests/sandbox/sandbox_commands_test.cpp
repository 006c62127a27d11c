// The page's sandbox commands: the modes they record where the tool shell reads them.
#include "lib/sandbox/sandbox_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_test_support.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::sandbox {
namespace {
using testing::TempFolder;

TEST(SandboxCommands, AWorkspaceIsRecordedOnceAndKeepsTheModeChosenForIt) {
    TempFolder root;
    AgentState agent;
    HostContext ctx{agent, {root / "home", root / "data/com.vantorix.corvane", "", ""}, "", ""};
    const std::string policy_file = root / "data/com.vantorix.corvane/sandbox.json";
    std::filesystem::create_directories(root / "ws");

    // Asking for the status is enough to record the workspace, here with the default mode. The
    // trailing slash is deliberate: the later calls leave it out and must land on the same entry.
    auto first = bridge::invoke_now(ctx, "sandbox_status", {{"path", root / "ws/"}});
    ASSERT_TRUE(first.ok) << first.value;
    EXPECT_EQ(first.value["mode"], "workspace-write");
    EXPECT_EQ(first.value["workspace"], root / "ws") << "recorded as the tool shell compares it";
    EXPECT_TRUE(first.value["available"].is_boolean());

    auto set = bridge::invoke_now(ctx, "sandbox_set_mode", {{"path", root / "ws"}, {"mode", "full-access"}});
    ASSERT_TRUE(set.ok) << set.value;
    EXPECT_EQ(set.value["mode"], "full-access");
    // A second status call finds the existing entry and must not put the default mode back over
    // the chosen one.
    EXPECT_EQ(bridge::invoke_now(ctx, "sandbox_status", {{"path", root / "ws"}}).value["mode"], "full-access");
    EXPECT_EQ(read_policy_file(policy_file).at(root / "ws"), SandboxMode::FullAccess);

    struct Refused {
        Json args;
        std::string message;
    };
    // Each request is wrong in one way only: a known workspace with an unknown mode, then a valid
    // mode with a relative path. So each message belongs to its own check.
    for (const auto& [args, message] : {Refused{{{"path", root / "ws"}, {"mode", "none"}}, kUnknownSandboxMode},
                                        Refused{{{"path", "ws"}, {"mode", "read-only"}}, "工作区路径无效"}}) {
        auto refused = bridge::invoke_now(ctx, "sandbox_set_mode", args);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.value["message"], message);
    }
    // Still one entry: both spellings of the path share it, and the refused relative path added
    // none.
    EXPECT_EQ(read_policy_file(policy_file).size(), 1u);
}

}  // namespace
}  // namespace corvane::sandbox
