// Against the real engine from binaries/. Each start costs the engine's start-up time, so the
// cases share starts where they can.
#include "lib/engine/engine_supervisor.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "engine/engine_test_support.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/engine/engine_candidates.hpp"
#include "lib/engine/engine_commands.hpp"
#include "lib/engine/engine_plugin.hpp"
#include "lib/engine/tool_shell.hpp"
#include "lib/sandbox/program_path.hpp"
#include "platform/loopback_listener.hpp"
#include "platform/process.hpp"

namespace corvane::engine {
namespace {
using namespace std::chrono_literals;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// What curl printed, split up. The headers hold the status line too and are lower-cased
// throughout, values included, so text searched for in them must be lower case.
struct HttpReply {
    int status = 0;  // 0: no answer
    std::string headers;
    std::string body;
};

// Runs curl with -i so that the reply's head comes out before the body, then cuts the output
// apart. No exit code is looked at here: an event stream stopped by the time limit still yields
// its status and headers. That limit is max_seconds, so a request to an endless stream takes the
// full time.
HttpReply http_get(const std::string& url, std::vector<std::string> options, int max_seconds = 10) {
    platform::SpawnOptions spawn;
    spawn.argv = {"curl", "-s", "-i", "--max-time", std::to_string(max_seconds)};
    spawn.argv.insert(spawn.argv.end(), options.begin(), options.end());
    spawn.argv.push_back(url);
    auto output = platform::run_captured(spawn);
    HttpReply reply;
    if (!output || output->out.rfind("HTTP/", 0) != 0) return reply;
    // In "HTTP/1.1 200 OK" the first space is at index 8, so the three characters from 9 give 200.
    reply.status = std::stoi(output->out.substr(output->out.find(' ') + 1, 3));
    auto end = output->out.find("\r\n\r\n");
    // Without a blank line end is npos: the whole output counts as headers and the body stays
    // empty. Otherwise the four bytes of the separator are skipped.
    reply.headers = output->out.substr(0, end);
    std::transform(reply.headers.begin(), reply.headers.end(), reply.headers.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (end != std::string::npos) reply.body = output->out.substr(end + 4);
    return reply;
}

std::string basic(const std::string& password) { return "opencode:" + password; }

// Signal 0 tests for the process without disturbing it; a refusal for lack of permission still
// proves that it exists. An ended child not yet waited for also counts as existing, so false means
// ended and reaped. The pid must be positive: 0, which engine_pid gives without an engine,
// addresses the caller's own process group.
bool process_exists(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The kernel separates the entries with NUL bytes. Turning those into newlines and putting one in
// front lets a search for newline, NAME=value, newline match a whole entry, the first included.
std::string environment_of(int pid) {
    std::string env = read_file("/proc/" + std::to_string(pid) + "/environ");
    std::replace(env.begin(), env.end(), '\0', '\n');
    return "\n" + env;
}

// Gives each test a fresh folder, agent and context. SetUp redirects the environment before a test
// can start an engine, and TearDown stops the engine before the members are destroyed, so the
// folder it writes to is still there.
class EngineSupervisor : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine inherits this environment: keep everything it writes in the temp folder and
        // its background package install off the network.
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "users-own-config").c_str(), 1);
        ::setenv("npm_config_offline", "true", 1);
    }
    // The result is dropped because a test may leave the lock poisoned, and stopping then reports
    // an error.
    void TearDown() override { (void)stop_engine(agent); }

    // Reads the slot through the agent's lock: the pid while an engine is held, 0 for an empty
    // slot, -1 if the lock refuses.
    int engine_pid() {
        auto pid =
            agent.with_engine([](AgentState::EngineSlot& slot) -> Result<int> { return slot ? slot->pid() : 0; });
        return pid.ok() ? *pid : -1;
    }
    // The bridge's argument object. The gateway at baseUrl need not answer for a start to succeed:
    // another test starts the engine with "b" there.
    Json start_args(const std::string& key) const {
        return {{"apiKey", key}, {"baseUrl", "http://127.0.0.1:9/v1"}, {"model", "m1"}, {"models", {"m1", "m2"}}};
    }

    // Declared first because ctx and the two paths below are built from it, and members are
    // initialised in this order.
    TempFolder root;
    AgentState agent;
    HostContext ctx{agent,
                    {root / "home", root / "data/com.vantorix.corvane", "", ""},
                    "",
                    "",
                    {"corvane://localhost", "http://corvane.localhost", "http://localhost:5173"}};
    // Spelled out rather than asked from engine_paths, so a change of layout shows up here. With
    // no runtime folder in ctx the key lands in the private folder.
    std::string config_file = root / "data/com.vantorix.corvane/opencode/opencode.json";
    std::string key_file = root / "data/com.vantorix.corvane/opencode/private/gateway-key";
};

// One start serves the whole test, so the order counts: files, process and HTTP replies are
// checked while the engine runs, and forgetting comes last because it ends it.
TEST_F(EngineSupervisor, ServesTheConnectionItRepliesAndForgetRemovesTheConfiguration) {
    auto reply = bridge::invoke_now(ctx, "opencode_start", start_args("gw-secret-1"));
    ASSERT_TRUE(reply.ok) << reply.value;
    const std::string url = reply.value["url"], password = reply.value["password"];
    EXPECT_TRUE(std::regex_match(url, std::regex(R"(http://127\.0\.0\.1:[1-9][0-9]*)"))) << url;
    EXPECT_TRUE(std::regex_match(password, std::regex("[0-9a-f]{48}"))) << password;
    EXPECT_EQ(read_file(config_file).find("gw-secret-1"), std::string::npos) << "the key stays out of the file";
    EXPECT_NE(read_file(config_file).find("\"{file:" + key_file + "}\""), std::string::npos);
    EXPECT_EQ(read_file(key_file), "gw-secret-1");
    // An exact match on mode 0600: an extra permission bit, even execute for the owner, fails.
    EXPECT_EQ(std::filesystem::status(key_file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const int pid = engine_pid();
    const std::string env = environment_of(pid);
    // XDG_CONFIG_HOME is expected from the context's home folder, not from the value SetUp put in
    // this process. The newlines around the line rule out a match on part of an entry.
    for (const std::string& line :
         {"OPENCODE_CONFIG=" + config_file, "OPENCODE_DB=" + (root / "data/com.vantorix.corvane/opencode/opencode.db"),
          "XDG_CONFIG_HOME=" + (root / "home/.config"), "OPENCODE_SERVER_PASSWORD=" + password,
          std::string("OPENCODE_DISABLE_AUTOUPDATE=1")}) {
        EXPECT_NE(env.find("\n" + line + "\n"), std::string::npos) << line;
    }
    EXPECT_EQ(env.find("gw-secret-1"), std::string::npos) << "every command the agent runs inherits it";
    // A larger nice value means a lower priority; 0 stands for the calling process.
    EXPECT_GT(::getpriority(PRIO_PROCESS, pid), ::getpriority(PRIO_PROCESS, 0)) << "the engine yields to the window";
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), root / "users-own-config")
        << "overridden for the child only";

    // The first request, right after the reply, is answered: the engine takes connections a
    // moment before it serves them, and a request sent then is never answered.
    EXPECT_EQ(http_get(url + "/config", {"-u", basic(password)}, 5).status, 200) << "served at once";

    EXPECT_EQ(http_get(url + "/config", {}).status, 401);
    EXPECT_EQ(http_get(url + "/config", {"-u", "opencode:" + std::string(48, '0')}).status, 401);
    auto config = http_get(url + "/config", {"-u", basic(password)});
    ASSERT_EQ(config.status, 200);
    Json served = Json::parse(config.body);
    EXPECT_EQ(served["model"], "vantorix/m1");
    EXPECT_EQ(served["provider"]["vantorix"]["options"]["apiKey"], "gw-secret-1") << "read from the key file";
    EXPECT_EQ(served["provider"]["vantorix"]["models"].size(), 2u);
    // Agent commands go through the tool shell, named where no workspace file can override it.
    EXPECT_TRUE(std::regex_search(served.value("shell", ""), std::regex("/tool-shell/(bash|zsh)$"))) << served["shell"];
    // So is the app's engine plugin, by the real path of the copy the build put beside the
    // executable, with the folders its file tools refuse: the sandbox's hidden ones, /proc, /sys.
    const Json plugins = served.value("plugin", Json::array());
    // One entry, itself a pair: the file URL first, then an object with the plugin's options.
    ASSERT_EQ(plugins.size(), 1u) << served["plugin"];
    EXPECT_EQ(plugins[0][0],
              "file://" + std::filesystem::canonical(CORVANE_BINARY_DIR "/bin/engine-plugin/index.js").string());
    const std::vector<std::string> refuse = plugins[0][1].value("refuse", std::vector<std::string>());
    for (const std::string& folder :
         {root / "data/com.vantorix.corvane", root / "data/opencode", std::string("/proc"), std::string("/sys")}) {
        EXPECT_NE(std::find(refuse.begin(), refuse.end(), folder), refuse.end()) << folder;
    }

    for (const char* origin : {"corvane://localhost", "http://corvane.localhost", "http://localhost:5173"}) {
        // The event stream never ends by itself; the headers arrive at once.
        auto events = http_get(url + "/event", {"-u", basic(password), "-H", std::string("Origin: ") + origin}, 2);
        EXPECT_EQ(events.status, 200) << origin;
        EXPECT_NE(events.headers.find(std::string("access-control-allow-origin: ") + origin), std::string::npos)
            << origin << "\n"
            << events.headers;
    }
    // What counts is the missing header, which makes a browser withhold the reply from the page;
    // the status is not checked.
    auto foreign = http_get(url + "/event", {"-u", basic(password), "-H", "Origin: http://other.example"}, 2);
    EXPECT_EQ(foreign.headers.find("access-control-allow-origin: http://other.example"), std::string::npos)
        << "only the page origins the host names";

    // A badly typed call is refused before the body runs: the engine keeps serving.
    Json bad = start_args("gw-secret-2");
    bad["models"] = "m1";
    auto refused = bridge::invoke_now(ctx, "opencode_start", bad);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value["code"], "INVALID_ARGS");
    EXPECT_EQ(refused.value["message"],
              "invalid args `models` for command `opencode_start`: invalid type: string \"m1\", "
              "expected a sequence");
    // The same pid shows that the refused call did not stop and restart the engine.
    EXPECT_EQ(engine_pid(), pid);
    EXPECT_EQ(http_get(url + "/config", {"-u", basic(password)}).status, 200);

    auto forgot = bridge::invoke_now(ctx, "opencode_forget", Json::object());
    EXPECT_TRUE(forgot.ok);
    EXPECT_TRUE(forgot.value.is_null());
    // Checked straight after the reply, so forgetting must wait for the process to end and reap
    // it.
    EXPECT_FALSE(process_exists(pid));
    EXPECT_FALSE(std::filesystem::exists(config_file));
    EXPECT_FALSE(std::filesystem::exists(key_file));
    EXPECT_TRUE(std::filesystem::exists(root / "data/com.vantorix.corvane/opencode/opencode.db"))
        << "the database stays";
    EXPECT_TRUE(bridge::invoke_now(ctx, "opencode_forget", Json::object()).value.is_null()) << "no engine, no file";
}

// The engine's loader turns the URL back into the path: spaces and other bytes encoded, links
// resolved, so the file loaded is the one found.
// The user's shell runs each command, so it must be one no command could have replaced: a shell
// outside the system's folders (in the home folder, say) gives way to the system's bash.
TEST(ToolShellChoice, TheUsersShellIsTakenOnlyFromTheSystemsFolders) {
    TempFolder dir;
    write_file(dir / "bin/zsh", "#!/bin/sh\n");
    // Made executable, so that its folder is the one reason left to turn it down.
    std::filesystem::permissions(dir / "bin/zsh", std::filesystem::perms::owner_all);
    const std::string system_bash = sandbox::find_system_program("bash").value_or("");
    ASSERT_FALSE(system_bash.empty());
    struct Case {
        std::string shell;
        std::string name, real_path;
    };
    // The expected path is the same system bash in each row. fish falls back although its path is
    // in a system folder, and the empty row is passed as a null pointer, which is what getenv
    // returns for an unset variable.
    for (const auto& [shell, name, real_path] : {Case{system_bash, "bash", system_bash},
                                                 Case{dir / "bin/zsh", "bash", system_bash},
                                                 Case{"/bin/fish", "bash", system_bash},
                                                 Case{"", "bash", system_bash}}) {
        const ShellChoice choice = choose_shell(shell.empty() ? nullptr : shell.c_str());
        EXPECT_EQ(choice.name, name) << shell;
        EXPECT_EQ(choice.real_path, real_path) << shell;
    }
}

TEST(EnginePlugin, TheEntryNamesTheRealFileAsAFileUrl) {
    TempFolder dir;
    write_file(dir / "a b/插件/index.js", "");
    std::filesystem::create_directory_symlink(dir / "a b", dir / "link");
    const std::string real = std::filesystem::canonical(dir.str()).string();
    // The link resolves to "a b", whose space becomes %20. The two characters of 插件 are six UTF-8
    // bytes, E6 8F 92 and E4 BB B6, each written as an escape; the slashes stay.
    EXPECT_EQ(engine_plugin_entry(dir / "link/插件/index.js", {"/proc"}),
              Json::array({"file://" + real + "/a%20b/%E6%8F%92%E4%BB%B6/index.js", {{"refuse", {"/proc"}}}}));
}

// Both starts use the same agent, so the second finds the first engine in the slot and has to end
// it before its own can take that place.
TEST_F(EngineSupervisor, ASecondStartEndsTheFirstAndUsesAFreshPortAndPassword) {
    auto first = opencode_start(ctx, "k", "http://127.0.0.1:9/v1", "m1", {"m1"});
    ASSERT_TRUE(first.ok()) << first.error();
    const int first_pid = engine_pid();

    auto second = opencode_start(ctx, "k", "http://127.0.0.1:9/v1", "m1", {"m1"});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_FALSE(process_exists(first_pid)) << "terminated and waited for";
    EXPECT_NE((*second)["url"], (*first)["url"]);
    EXPECT_NE((*second)["password"], (*first)["password"]);
    EXPECT_EQ(http_get((*second)["url"].get<std::string>() + "/config", {"-u", basic((*second)["password"])}).status,
              200);
    // Status 0 means no HTTP reply at all, as opposed to the 401 an engine gives to a wrong
    // password.
    EXPECT_EQ(http_get((*first)["url"].get<std::string>() + "/config", {"-u", basic((*first)["password"])}, 3).status,
              0)
        << "the first connection is gone";

    const int second_pid = engine_pid();
    EXPECT_TRUE(std::filesystem::exists(key_file));
    EXPECT_TRUE(opencode_stop(ctx)->is_null());
    EXPECT_FALSE(process_exists(second_pid));
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "the key goes with the engine";
    EXPECT_EQ(engine_pid(), 0);
    EXPECT_TRUE(opencode_stop(ctx)->is_null()) << "stopping without an engine";
}

TEST_F(EngineSupervisor, WithoutACandidateTheMessageSaysSoAndNoFileIsWritten) {
    TempFolder empty;
    std::filesystem::create_directories(empty / "opencode");  // a folder is not an engine
    // The first candidate is the folder made above and the rest do not exist, so the search comes
    // up empty before the configuration is written.
    auto started = start_engine(ctx, {"k", "b", "m", {"m"}}, engine_candidates(empty.str(), empty.str()));
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "OpenCode 内核未随应用打包（运行 scripts/fetch-opencode.sh）");
    EXPECT_FALSE(std::filesystem::exists(config_file));
}

TEST_F(EngineSupervisor, AProgramThatCannotRunGivesTheStartMessageAndNoEngine) {
    TempFolder dir;
    write_file(dir / "opencode", "not a program");  // a regular file without execute permission
    auto started = start_engine(ctx, {"k", "b", "m", {"m"}}, {dir / "opencode"});
    ASSERT_FALSE(started.ok());
    // 13 is EACCES: the failure to execute the file comes back to the host as a start error.
    EXPECT_EQ(started.error(), "无法启动 OpenCode 内核：Permission denied (os error 13)");
    EXPECT_EQ(engine_pid(), 0);
}

TEST_F(EngineSupervisor, APortAnotherProcessTookIsNeverHandedOutAndAFreshOneIsTried) {
    // Another listener took the picked port before the engine could bind it; it must never see
    // a connection, which would carry the password.
    auto squatter = platform::open_loopback_listener();
    ASSERT_TRUE(squatter.ok()) << squatter.error();
    const std::uint16_t taken = (*squatter)->port();
    std::vector<std::uint16_t> offered;
    // Builds options whose port picker records what it hands out. With true it gives the taken
    // port each time; with false it gives it once, while offered is empty, and fresh ports after
    // that.
    auto offering = [&](bool only_the_taken_one) {
        StartOptions options;
        // The flag is captured by value: it is a parameter of the outer lambda and is gone by the
        // time start_engine calls the picker. offered and taken live in the test body, so
        // references to them hold.
        options.pick_port = [&, only_the_taken_one]() -> Result<std::uint16_t> {
            auto port = offered.empty() || only_the_taken_one ? Result<std::uint16_t>(taken) : pick_free_port();
            if (port) offered.push_back(*port);
            return port;
        };
        return options;
    };
    const std::vector<std::string> candidates = engine_candidates("", development_binaries_dir());

    auto refused = start_engine(ctx, {"k", "http://127.0.0.1:9/v1", "m1", {"m1"}}, candidates, offering(true));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "无法启动 OpenCode 内核：端口 " + std::to_string(taken) + " 已被其他程序占用");
    EXPECT_EQ(offered, std::vector<std::uint16_t>(3, taken)) << "three engines, each on the port it was offered";
    EXPECT_EQ(engine_pid(), 0);
    EXPECT_FALSE(std::filesystem::exists(key_file));

    // Emptied so that the picker's first answer is the taken port again.
    offered.clear();
    auto started = start_engine(ctx, {"k", "http://127.0.0.1:9/v1", "m1", {"m1"}}, candidates, offering(false));
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], taken);
    const std::string url = (*started)["url"], password = (*started)["password"];
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(offered[1]));
    EXPECT_EQ(http_get(url + "/config", {"-u", basic(password)}, 5).status, 200) << "the engine itself answers";
    // A wait of 0 ms just looks for a connection already queued. The listener was open during both
    // starts, so a null result covers the two of them.
    auto knocked = (*squatter)->accept_within(0ms);
    ASSERT_TRUE(knocked.ok());
    EXPECT_EQ(*knocked, nullptr) << "nothing reached the other listener";

    // The exit handler deletes the key file with the engine.
    const int pid = engine_pid();
    EXPECT_TRUE(std::filesystem::exists(key_file));
    // The waitpid that follows waits for the child if the handler left it unreaped, and otherwise
    // returns at once.
    terminate_engine_at_exit(agent);
    EXPECT_FALSE(std::filesystem::exists(key_file));
    ::waitpid(pid, nullptr, 0);
}

TEST_F(EngineSupervisor, AnEngineThatNeverListensOrAnswersIsEndedAndReported) {
    TempFolder dir;
    // within goes into listen_within; starts is the number of engines expected, counted by the
    // ports picked.
    struct Case {
        const char* script;
        std::chrono::milliseconds within;
        std::string message;
        std::size_t starts;
    };
    for (const Case& c : {
             // Ended before listening (the port may have been taken): tried again on fresh ports.
             Case{"#!/bin/sh\nexit 3\n", 60s, "无法启动 OpenCode 内核：内核在监听端口前退出（退出码 3）", 3},
             // Still not listening in time: another try would keep the user waiting as long again.
             Case{"#!/bin/sh\nexec sleep 60\n", 1s, "无法启动 OpenCode 内核：内核在 1 秒内没有开始监听", 1},
             // Listening on the port it was given ($5) and never answering: the same.
             Case{"#!/bin/sh\npy=/usr/bin/python3; [ -x \"$py\" ] || py=python3\nexec \"$py\" -c 'import socket, sys, "
                  "time\ns = socket.socket(); s.bind((\"127.0.0.1\", int(sys.argv[1]))); s.listen(); time.sleep(60)' "
                  "\"$5\"\n",
                  3s, "无法启动 OpenCode 内核：内核在 3 秒内没有响应", 1},
         }) {
        write_file(dir / "opencode", c.script);
        std::filesystem::permissions(dir / "opencode", std::filesystem::perms::owner_all);
        std::size_t starts = 0;
        StartOptions options;
        options.pick_port = [&] {
            ++starts;
            return pick_free_port();
        };
        options.listen_within = c.within;
        auto started = start_engine(ctx, {"k", "b", "m", {"m"}}, {dir / "opencode"}, options);
        ASSERT_FALSE(started.ok()) << c.script;
        EXPECT_EQ(started.error(), c.message);
        EXPECT_EQ(starts, c.starts) << c.script;
        // A failed start must leave neither an engine in the slot nor a key on disk.
        EXPECT_EQ(engine_pid(), 0);
        EXPECT_FALSE(std::filesystem::exists(key_file));
    }
}

TEST_F(EngineSupervisor, AFileInTheEngineFoldersPlaceFailsAfterTheRunningEngineStopped) {
    ASSERT_TRUE(opencode_start(ctx, "k", "b", "m", {"m"}).ok());
    const int pid = engine_pid();

    TempFolder blocked;
    write_file(blocked / "opencode", "a file, not a folder");
    // Same agent, different data folder: a start through this context acts on the engine ctx
    // started, while its engine folder is the path the plain file occupies.
    HostContext other{agent, {root / "home", blocked.str(), "", ""}, "", ""};
    auto started = opencode_start(other, "k", "b", "m", {"m"});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "File exists (os error 17)");
    // The old engine is stopped before the new folder is created, so a start that fails at the
    // folder leaves none running.
    EXPECT_FALSE(process_exists(pid));
    EXPECT_EQ(engine_pid(), 0);
}

TEST_F(EngineSupervisor, APoisonedLockRefusesStartAndStopButForgetStillDeletes) {
    // Written by hand, since a start is refused once the lock is poisoned and forgetting needs a
    // file to delete.
    write_file(config_file, "{}");
    // An exception leaving the callback poisons the lock for the calls below and is also passed on
    // to the caller, hence the catch.
    try {
        (void)agent.with_engine([](AgentState::EngineSlot&) -> Result<int> { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(opencode_start(ctx, "k", "b", "m", {"m"}).error(), "agent lock poisoned");
    EXPECT_EQ(opencode_stop(ctx).error(), "agent lock poisoned");
    EXPECT_TRUE(opencode_forget(ctx)->is_null());
    EXPECT_FALSE(std::filesystem::exists(config_file));
    terminate_engine_at_exit(agent);  // does nothing, and does not throw
}

TEST_F(EngineSupervisor, KillingTheHostLeavesNoEngineBehind) {
    // Orphans are re-parented to this process, so the engine's end can be awaited here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    // The child gets its own copy of agent and ctx, so the engine sits in the child's slot and the
    // parent learns of it through the pipe.
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    // The child must not return into the test runner: it leaves through _exit or stays in pause
    // until killed.
    if (host == 0) {
        // The stand-in host: starts an engine, reports it and waits to be killed.
        ::close(channel[0]);
        auto started = opencode_start(ctx, "k", "http://127.0.0.1:9/v1", "m1", {"m1"});
        int report[2] = {started.ok() ? engine_pid() : -1, 0};
        std::string url = started.ok() ? (*started)["url"].get<std::string>() : "";
        report[1] = url.empty() ? 0 : std::stoi(url.substr(url.rfind(':') + 1));
        if (::write(channel[1], report, sizeof report) != sizeof report) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(channel[1]);
    int report[2] = {-1, 0};
    // With the parent's write end closed, a child that dies early makes read return 0 instead of
    // blocking, and the size check fails.
    ASSERT_EQ(::read(channel[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    ::close(channel[0]);
    const int engine = report[0];
    ASSERT_GT(engine, 0);

    // Let it come up fully (it answers 401 without a password) before the host dies.
    const std::string url = "http://127.0.0.1:" + std::to_string(report[1]);
    // Up to 1200 tries 100 ms apart, so at least two minutes pass before the loop gives up.
    for (int i = 0; i < 1200 && http_get(url + "/config", {}, 5).status != 401; ++i) std::this_thread::sleep_for(100ms);
    // SIGKILL cannot be caught, so no exit handler in the host gets to stop the engine.
    ASSERT_EQ(::kill(host, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(host, &status, 0), host);

    bool ended = false;
    // 300 rounds of 100 ms give the engine about 30 seconds. waitpid returns 0 while it runs and
    // its pid once it has ended; that works for a grandchild because the subreaper setting made
    // this process its parent.
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = ::waitpid(engine, &status, WNOHANG) == engine;
        if (!ended) std::this_thread::sleep_for(100ms);
    }
    // Cleans up a survivor before the assertion leaves the test. ended stays false, so this kill
    // cannot pass for the expected one.
    if (!ended) {
        ::kill(engine, SIGKILL);
        ::waitpid(engine, &status, 0);
    }
    ASSERT_TRUE(ended) << "the engine outlived its host";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
}  // namespace corvane::engine
