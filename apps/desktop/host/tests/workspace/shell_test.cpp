#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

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
    EXPECT_EQ(*out, Json::parse(R"({"code":7,"stdout":")" + dir.path() +
                                R"(\n","stderr":"bad \ufffd\n","truncated":false})"));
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

// Output beyond the cap is read and dropped: the command still ends normally and the host keeps
// no more than the cap of each stream.
TEST(RunCommand, OutputIsCutAtTheCap) {
    TempFolder dir;
    TestHost host(dir.path());
    auto out = run_command(host.ctx, dir.path(), "head -c 3000000 /dev/zero | tr '\\0' a; echo err >&2");
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ((*out)["code"], 0);
    EXPECT_EQ((*out)["stdout"].get<std::string>(), std::string(kCommandOutputLimit, 'a'));
    EXPECT_EQ((*out)["stderr"], "err\n");
    EXPECT_EQ((*out)["truncated"], true);
}

// Gone, or a zombie waiting for whoever inherited it.
bool has_ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    stat >> number >> name >> state;
    return !stat || state == "Z";
}

// A command that prints forever, and starts a child of its own, is ended by its id with all it
// started; the host's share of its output stays at the cap meanwhile.
TEST(RunCommand, StopEndsARunningCommandAndWhatItStarted) {
    TempFolder dir;
    TestHost host(dir.path());
    auto running = std::async(std::launch::async, [&] {
        return run_command(host.ctx, dir.path(), "sleep 300 & echo $! > child.pid; yes", std::string("cmd-1"));
    });
    // Let it print well past the cap before stopping it.
    while (!std::filesystem::exists(dir / "child.pid")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(*stop_command(host.ctx, "cmd-1"), true);
    ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto out = running.get();
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ((*out)["code"], 128 + SIGKILL);
    EXPECT_EQ((*out)["truncated"], true);
    EXPECT_EQ((*out)["stdout"].get<std::string>().size(), kCommandOutputLimit);

    std::ifstream pid_file(dir / "child.pid");
    int child = 0;
    pid_file >> child;
    ASSERT_GT(child, 0);
    // The shell's own child went with it.
    bool gone = false;
    for (int i = 0; i < 500 && !(gone = has_ended(child)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone);

    // Nothing runs under the id any more.
    EXPECT_EQ(*stop_command(host.ctx, "cmd-1"), false);
}

// An id names only a command that runs: a stop for an unknown id is forgotten at once (it
// once stayed and killed a later command given that id), and a running id cannot be taken again
// (the first command would have been beyond reach of a stop).
TEST(RunCommand, IdsNameOnlyRunningCommands) {
    TempFolder dir;
    TestHost host(dir.path());
    EXPECT_EQ(*stop_command(host.ctx, "early"), false);
    auto later = run_command(host.ctx, dir.path(), "exit 3", std::string("early"));
    ASSERT_TRUE(later.ok()) << later.error();
    EXPECT_EQ((*later)["code"], 3);

    auto first = std::async(std::launch::async, [&] {
        return run_command(host.ctx, dir.path(), "touch started; sleep 300", std::string("twice"));
    });
    while (!std::filesystem::exists(dir / "started")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto second = run_command(host.ctx, dir.path(), "exit 0", std::string("twice"));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "无法执行命令：该编号的命令仍在运行");
    EXPECT_EQ(*stop_command(host.ctx, "twice"), true);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ((*first.get())["code"], 128 + SIGKILL);
    EXPECT_EQ((*run_command(host.ctx, dir.path(), "exit 0", std::string("twice")))["code"], 0);
}

}  // namespace
}  // namespace corvane::workspace
