// A command that waits on git must not hold the calls behind it: each is held inside git here
// until the quick call has answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

#include "lib/bridge/dispatcher.hpp"
#include "lib/workspace/git_runner.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::bridge {
namespace {

using workspace::testing::sh;
using workspace::testing::TempFolder;
using workspace::testing::write_file;

// Points the host at a git that waits for the gate file before it runs the real one.
class GatedGit {
public:
    explicit GatedGit(const TempFolder& dir) : gate_(dir / "gate"), real_(workspace::git_program()) {
        write_file(dir / "bin/git",
                   "#!/bin/sh\nwhile [ ! -e '" + gate_ + "' ]; do sleep 0.02; done\nexec '" + real_ + "' \"$@\"\n");
        std::filesystem::permissions(dir / "bin/git", std::filesystem::perms::owner_all);
        workspace::git_program() = dir / "bin/git";
    }
    ~GatedGit() {
        open();
        workspace::git_program() = real_;
    }
    void open() { write_file(gate_, ""); }

private:
    std::string gate_;
    std::string real_;
};

struct SlowCase {
    const char* command;
    bool with_file;
};

class HeldInGit : public ::testing::TestWithParam<SlowCase> {};

TEST_P(HeldInGit, DoesNotHoldASynchronousCall) {
    TempFolder dir;
    const std::string ws = dir / "ws";
    std::filesystem::create_directories(ws);
    sh(ws, "git init -q; echo a > f; git add f; git commit -qm i; echo b >> f");
    AgentState agent;
    HostContext ctx{agent, {dir / "home", dir / "data", "", ""}, "", ""};

    std::mutex mutex;
    std::vector<std::string> order;
    std::promise<void> quick_done;
    std::promise<void> slow_done;
    auto quick = quick_done.get_future();
    auto slow = slow_done.get_future();
    {
        GatedGit git(dir);
        Dispatcher dispatcher(ctx, [](Dispatcher::Task task) { task(); });
        Json args = {{"path", ws}};
        if (GetParam().with_file) args["file"] = "f";
        dispatcher.call(GetParam().command, args, [&](CommandReply) {
            std::lock_guard lock(mutex);
            order.emplace_back("slow");
            slow_done.set_value();
        });
        dispatcher.call("sandbox_status", {{"path", ws}}, [&](CommandReply reply) {
            EXPECT_TRUE(reply.ok) << reply.value;
            std::lock_guard lock(mutex);
            order.emplace_back("quick");
            quick_done.set_value();
        });
        // Not a measure of speed: the wait only keeps a regression from hanging the suite.
        const bool answered = quick.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(answered) << GetParam().command << " held the synchronous call";
        git.open();
        slow.wait();
        quick.wait();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"quick", "slow"})) << GetParam().command;
}

INSTANTIATE_TEST_SUITE_P(Bridge, HeldInGit,
                         ::testing::Values(SlowCase{"workspace_review", false}, SlowCase{"workspace_diff", true},
                                           SlowCase{"workspace_revert", true}, SlowCase{"workspace_init_git", false},
                                           SlowCase{"turn_snapshot", false}),
                         [](const auto& info) { return std::string(info.param.command); });

}  // namespace
}  // namespace corvane::bridge
