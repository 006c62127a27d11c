// The keeper against a stand-in engine: a script that listens on the port it is given (the host
// only checks that its own child listens), so crashes and failed restarts cost no engine start-up.
#include "lib/engine/engine_keeper.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_test_support.hpp"

namespace corvane::engine {
namespace {
using namespace std::chrono_literals;
using testing::TempFolder;
using testing::write_file;

struct Event {
    std::string name;
    Json detail;
};

// Serves HTTP while the mark file is absent; once it exists every later start exits at once. With
// the "flaky" mark it serves, then exits with code 1 a moment later.
constexpr const char* kStandIn = R"(#!/bin/sh
[ -e "$0.started" ] && [ -e "$0.broken" ] && exit 3
touch "$0.started"
# The system's interpreter: a version manager's shim takes seconds to start.
py=/usr/bin/python3; [ -x "$py" ] || py=python3
exec "$py" -c 'import http.server, os, sys, threading
if os.path.exists(sys.argv[2] + ".flaky"): threading.Timer(0.3, os._exit, [1]).start()
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self): self.send_response(200); self.end_headers()
    def log_message(self, *args): pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Answer).serve_forever()' "$5" "$0"
)";

KeeperOptions fast_options() {
    KeeperOptions options;
    options.backoff = {10ms, 20ms, 40ms};
    options.start.attempts = 1;
    return options;
}

class EngineKeeperTest : public ::testing::Test {
protected:
    EngineKeeperTest() {
        write_file(bin / "opencode", kStandIn);
        std::filesystem::permissions(bin / "opencode", std::filesystem::perms::owner_all);
    }
    void TearDown() override { (void)keeper.stop(); }

    void record(const std::string& name, const Json& detail) {
        std::lock_guard lock(mutex);
        events.push_back({name, detail});
        changed.notify_all();
    }
    // The events once there are `count` of them (or what came within `within`).
    std::vector<Event> await_events(std::size_t count, std::chrono::milliseconds within = 60s) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, within, [&] { return events.size() >= count; });
        return events;
    }
    int engine_pid() {
        auto pid =
            agent.with_engine([](AgentState::EngineSlot& slot) -> Result<int> { return slot ? slot->pid() : 0; });
        return pid.ok() ? *pid : -1;
    }

    TempFolder root;
    TempFolder bin;
    AgentState agent;
    HostContext ctx{agent, {root / "home", root / "data", "", ""}, "", "", {"corvane://localhost"}};
    KeeperOptions options = fast_options();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    EngineKeeper keeper{
        ctx, {bin / "opencode"}, [this](const std::string& n, const Json& d) { record(n, d); }, options};
};

TEST_F(EngineKeeperTest, AKilledEngineIsReportedAndStartedAgainButAnIntendedStopIsNot) {
    auto first = keeper.start({"k", "b", "m", {"m"}});
    ASSERT_TRUE(first.ok()) << first.error();
    const int pid = engine_pid();
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    auto seen = await_events(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, kEngineExited);
    EXPECT_EQ(seen[0].detail, (Json{{"code", 128 + SIGKILL}, {"signal", SIGKILL}}));
    EXPECT_EQ(seen[1].name, kEngineRestarted);
    EXPECT_NE(seen[1].detail["url"], (*first)["url"]);
    EXPECT_NE(seen[1].detail["password"], (*first)["password"]);
    const int restarted = engine_pid();
    EXPECT_GT(restarted, 0);
    EXPECT_NE(restarted, pid);

    // Stops and new starts end engines too: none of them is a crash.
    ASSERT_TRUE(keeper.start({"k", "b", "m", {"m"}}).ok());
    ASSERT_TRUE(keeper.stop().ok());
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(await_events(3, 0ms).size(), 2u);
    EXPECT_EQ(engine_pid(), 0);
}

TEST_F(EngineKeeperTest, GivesUpAfterThreeFailuresWithTheLastError) {
    ASSERT_TRUE(keeper.start({"k", "b", "m", {"m"}}).ok());
    write_file(bin / "opencode.broken", "");
    const auto killed_at = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(engine_pid(), SIGKILL), 0);

    auto seen = await_events(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, kEngineExited);
    EXPECT_EQ(seen[1].name, kEngineFailed);
    EXPECT_EQ(seen[1].detail["error"], "无法启动 OpenCode 内核：内核在监听端口前退出（退出码 3）");
    // A kill from outside is no early exit: three tries failed, after 10, 20 and 40 ms of back-off.
    EXPECT_GE(std::chrono::steady_clock::now() - killed_at, 70ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(await_events(3, 0ms).size(), 2u) << "no tries after giving up";
    EXPECT_EQ(engine_pid(), 0);

    // The user's own start still works and is kept again.
    std::filesystem::remove(bin / "opencode.broken");
    ASSERT_TRUE(keeper.start({"k", "b", "m", {"m"}}).ok());
    ASSERT_EQ(::kill(engine_pid(), SIGKILL), 0);
    seen = await_events(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].name, kEngineRestarted);
}

TEST_F(EngineKeeperTest, AnEngineThatKeepsEndingSoonAfterItIsReadyIsGivenUpOn) {
    write_file(bin / "opencode.flaky", "");
    ASSERT_TRUE(keeper.start({"k", "b", "m", {"m"}}).ok());

    auto seen = await_events(6);
    std::vector<std::string> names;
    for (const auto& event : seen) names.push_back(event.name);
    EXPECT_EQ(names, (std::vector<std::string>{kEngineExited, kEngineRestarted, kEngineExited, kEngineRestarted,
                                               kEngineExited, kEngineFailed}));
    EXPECT_EQ(seen.back().detail, (Json{{"cause", kRepeatedExit}, {"error", "最后一次退出：退出码 1"}}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(await_events(7, 0ms).size(), 6u) << "no tries after giving up";
    EXPECT_EQ(engine_pid(), 0);
}

}  // namespace
}  // namespace corvane::engine
