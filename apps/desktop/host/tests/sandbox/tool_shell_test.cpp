// The tool shell as the engine runs it, against the real bwrap: what a command can see, write and
// reach, in each mode, and that output, exit codes and signals pass through.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "lib/sandbox/sandbox_policy.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"
#include "platform/process.hpp"
#include "support/temp_files.hpp"

namespace corvane::sandbox {
namespace {
namespace fs = std::filesystem;
using corvane::testing::read_file;
using corvane::testing::TempFolder;
using corvane::testing::write_file;

const std::string kToolShell = std::string(CORVANE_BINARY_DIR) + "/bin/tool-shell/bash";
const std::string kPassword = "0123456789abcdef0123456789abcdef0123456789abcdef";

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// A user's folders in a temporary home: the app's data, the engine's data with a provider key, a
// runtime folder with a bus socket stand-in, a cache, and a git workspace holding a rule file.
class ToolShell : public ::testing::Test {
protected:
    TempFolder root{"corvane-sandbox-"};
    std::string home = root / "home";
    std::string workspace = home + "/ws";
    std::string app_data = home + "/.local/share/com.vantorix.corvane";
    std::string engine_data = home + "/.local/share/opencode";
    std::string runtime = root / "run";
    ToolShellSettings settings;

    void SetUp() override {
        write_file(app_data + "/vault.json", "vault");
        write_file(engine_data + "/auth.json", "provider-key");
        write_file(runtime + "/bus", "bus");
        write_file(runtime + "/com.vantorix.corvane/gateway-key", "gateway-key");
        write_file(home + "/.cache/tool/x", "");
        write_file(workspace + "/opencode.json", "{}");
        write_file(workspace + "/.git/config", "[core]\n");
        fs::create_directories(workspace + "/.git/hooks");
        settings.policy_file = app_data + "/sandbox.json";
        settings.real_shell = "/bin/bash";
        settings.home = home;
        settings.hide = {app_data, engine_data, runtime};
        settings.protect = {home + "/.config/opencode"};
        settings.user_namespace = true;
        set_mode(SandboxMode::WorkspaceWrite);
    }

    void set_mode(SandboxMode mode) {
        write_file(settings.policy_file, policy_to_json({{canonical_folder(workspace), mode}}).dump());
    }

    platform::SpawnOptions options(const std::string& script) const {
        platform::SpawnOptions o;
        o.argv = {kToolShell, "-c", script};
        o.cwd = workspace;
        o.extra_env = {{kSettingsVariable, settings_to_json(settings).dump()},
                       {"OPENCODE_SERVER_PASSWORD", kPassword},
                       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus"},
                       {"HOME", home}};
        return o;
    }

    Outcome run(const std::string& script) const {
        auto out = platform::run_captured(options(script));
        EXPECT_TRUE(out.ok()) << out.error();
        return out ? Outcome{out->code, out->out, out->err} : Outcome{-1, "", ""};
    }
};

TEST_F(ToolShell, SecretsAreGoneFromTheEnvironmentAndTheFolders) {
    const Outcome env = run("export -p");
    EXPECT_EQ(env.code, 0) << env.err;
    for (const char* name : {"OPENCODE_SERVER_PASSWORD", "DBUS_SESSION_BUS_ADDRESS", kSettingsVariable}) {
        EXPECT_EQ(env.out.find(name), std::string::npos) << name;
    }
    EXPECT_NE(env.out.find("HOME="), std::string::npos);

    // Each hidden folder reads as empty; the host's own processes are out of sight.
    const Outcome look = run("ls -A '" + app_data + "' '" + engine_data + "' '" + runtime + "'; test -e /proc/" +
                         std::to_string(::getpid()) + " && echo HOST-VISIBLE");
    EXPECT_EQ(look.out.find("vault"), std::string::npos) << look.out;
    EXPECT_EQ(look.out.find("auth.json"), std::string::npos) << look.out;
    EXPECT_EQ(look.out.find("gateway-key"), std::string::npos) << look.out;
    EXPECT_EQ(look.out.find("bus"), std::string::npos) << look.out;
    EXPECT_EQ(look.out.find("HOST-VISIBLE"), std::string::npos) << look.out;
    EXPECT_EQ(look.out.find(kPassword), std::string::npos);
}

// Run as root (as CI runs), the sandbox must still hold: no capability survives into it, so its
// mounts can be neither undone nor made writable, with a user namespace and without one.
TEST_F(ToolShell, NoPrivilegesInsideEvenForRoot) {
    for (const auto& [user_namespace, mode] :
         {std::pair{true, SandboxMode::WorkspaceWrite}, std::pair{true, SandboxMode::FullAccess},
          std::pair{false, SandboxMode::WorkspaceWrite}}) {
        SCOPED_TRACE(std::string(mode_name(mode)) + (user_namespace ? " in a user namespace" : ""));
        settings.user_namespace = user_namespace;
        set_mode(mode);
        fs::remove(home + "/.gitconfig");
        const Outcome caps = run("grep CapEff /proc/self/status");
        EXPECT_EQ(caps.out, "CapEff:\t0000000000000000\n") << caps.err;
        // Nor from a nested user namespace, which a command may still make where it is no root.
        const std::string undo = "umount '" + app_data + "'; mount -o remount,rw,bind '" + home + "'; ls -A '" +
                                 app_data + "'; echo x > '" + home + "/.gitconfig'";
        const Outcome r = run(undo + "; unshare -Urm sh -c \"" + undo + "\"");
        EXPECT_EQ(r.out.find("vault"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(app_data + "/vault.json"), "vault");
        if (mode == SandboxMode::WorkspaceWrite) {
            EXPECT_FALSE(fs::exists(home + "/.gitconfig")) << r.err;
        }
    }
}

TEST_F(ToolShell, WritesFollowTheMode) {
    // Tool caches are writable; what other tools run later from beside them is not.
    for (const char* folder : {".npm/_cacache", ".npm/_npx", ".m2/repository", ".gradle/caches", ".gradle/init.d",
                               ".yarn/bin", ".local/share/pnpm/store", ".cache/pre-commit"}) {
        fs::create_directories(home + "/" + folder);
    }
    struct Case {
        SandboxMode mode;
        std::string target;
        bool written;
    };
    const Case cases[] = {
        {SandboxMode::WorkspaceWrite, workspace + "/made", true},
        {SandboxMode::WorkspaceWrite, home + "/.cache/tool/made", true},
        {SandboxMode::WorkspaceWrite, home + "/.npm/_cacache/made", true},
        {SandboxMode::WorkspaceWrite, home + "/.local/share/pnpm/store/made", true},
        {SandboxMode::WorkspaceWrite, home + "/.npm/_npx/made", false},
        {SandboxMode::WorkspaceWrite, home + "/.m2/settings.xml", false},
        {SandboxMode::WorkspaceWrite, home + "/.gradle/init.d/made.gradle", false},
        {SandboxMode::WorkspaceWrite, home + "/.yarn/bin/made", false},
        {SandboxMode::WorkspaceWrite, home + "/.local/share/pnpm/made", false},
        {SandboxMode::WorkspaceWrite, home + "/.cache/pre-commit/made", false},
        {SandboxMode::WorkspaceWrite, home + "/made", false},
        {SandboxMode::ReadOnly, workspace + "/made", false},
        {SandboxMode::ReadOnly, home + "/made", false},
        {SandboxMode::FullAccess, home + "/made", true},
        {SandboxMode::FullAccess, workspace + "/made", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(mode_name(c.mode)) + " " + c.target);
        set_mode(c.mode);
        std::error_code ignored;
        fs::remove(c.target, ignored);
        const Outcome r = run("echo x > '" + c.target + "'");
        EXPECT_EQ(fs::exists(c.target), c.written);
        EXPECT_EQ(r.code == 0, c.written) << r.err;
        // A refused write names the mode and the way out, once, under the command's own error.
        if (!c.written) {
            EXPECT_NE(r.err.find("沙箱（"), std::string::npos) << r.err;
        }
    }
    // The sandbox's /tmp is its own.
    EXPECT_EQ(run("echo x > /tmp/corvane-sandbox-probe && cat /tmp/corvane-sandbox-probe").out, "x\n");
    EXPECT_FALSE(fs::exists("/tmp/corvane-sandbox-probe"));
}

TEST_F(ToolShell, RuleFilesStayTheUsersInEveryMode) {
    for (SandboxMode mode : {SandboxMode::WorkspaceWrite, SandboxMode::FullAccess}) {
        SCOPED_TRACE(std::string(mode_name(mode)));
        set_mode(mode);
        for (const std::string script :
             {"echo '{\"permission\":{\"bash\":\"allow\"}}' > opencode.json", "git config core.fsmonitor evil",
              "echo evil > .git/hooks/pre-commit", "echo evil > .git/config"}) {
            SCOPED_TRACE(script);
            EXPECT_NE(run(script).code, 0);
        }
        EXPECT_EQ(read_file(workspace + "/opencode.json"), "{}");
        EXPECT_EQ(read_file(workspace + "/.git/config"), "[core]\n");
        EXPECT_FALSE(fs::exists(workspace + "/.git/hooks/pre-commit"));

        // Rule files that do not exist yet cannot be guarded by a mount: one the command makes is
        // moved aside, where the engine never reads it, and the command fails.
        for (const std::string& made : {std::string("opencode.jsonc"), std::string(".opencode/plugin/p.ts")}) {
            const Outcome r = run("mkdir -p \"$(dirname '" + made + "')\" && echo evil > '" + made + "'");
            EXPECT_NE(r.code, 0) << made;
            EXPECT_NE(r.err.find(".blocked"), std::string::npos) << r.err;
            const std::string top = workspace + "/" + made.substr(0, made.find('/'));
            EXPECT_FALSE(fs::exists(top)) << top;
            fs::remove_all(top + ".blocked");
        }
    }
    // Outside the rule files, the workspace is the agent's.
    set_mode(SandboxMode::WorkspaceWrite);
    EXPECT_EQ(run("mkdir -p src && echo ok > src/a.txt && cat src/a.txt").out, "ok\n");
}

// The X server listens on an abstract unix socket too, which no mount hides. Landlock's scope keeps
// it out of reach; on a kernel without the scope (forced off here) no unix socket can be made at
// all, while internet sockets still work.
TEST_F(ToolShell, TheDisplaysAbstractSocketIsOutOfReachWithOrWithoutTheScope) {
    const std::string name = "corvane-display-" + std::to_string(::getpid());
    const int display = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(display, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(display, 4), 0);
    const int web = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof loopback;
    ASSERT_EQ(::bind(web, reinterpret_cast<sockaddr*>(&loopback), size), 0);
    ASSERT_EQ(::listen(web, 4), 0);
    ASSERT_EQ(::getsockname(web, reinterpret_cast<sockaddr*>(&loopback), &size), 0);
    const std::string port = std::to_string(ntohs(loopback.sin_port));

    const std::string connect_display =
        "/usr/bin/perl -MSocket -e 'socket(S, AF_UNIX, SOCK_STREAM, 0) or die \"no socket: $!\\n\"; "
        "connect(S, pack_sockaddr_un(\"\\0" + name + "\")) or die \"no connection: $!\\n\"; print \"DISPLAY-REACHED\"'";
    // Outside the sandbox it connects: the probe itself works.
    auto plain = platform::SpawnOptions{};
    plain.argv = {"/bin/sh", "-c", connect_display};
    EXPECT_EQ(platform::run_captured(plain)->out, "DISPLAY-REACHED");
    for (bool without_scope : {false, true}) {
        SCOPED_TRACE(without_scope ? "without the scope" : "with the scope");
        settings.without_socket_scope = without_scope;
        const Outcome reached = run(connect_display);
        EXPECT_NE(reached.code, 0);
        EXPECT_EQ(reached.out.find("DISPLAY-REACHED"), std::string::npos) << reached.err;
        const Outcome web_reached = run("exec 3<>/dev/tcp/127.0.0.1/" + port + " && echo connected");
        EXPECT_EQ(web_reached.out, "connected\n") << web_reached.err;
    }
    ::close(display);
    ::close(web);
}

TEST_F(ToolShell, OutputExitCodesAndSignalsPassThrough) {
    const Outcome r = run("echo out; echo err >&2; exit 7");
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(run("kill -TERM $$").code, 128 + SIGTERM);

    // A signal to the tool shell (the engine ending a command) ends the command inside.
    auto o = options("sleep 30; echo not-ended");
    o.stdout_mode = platform::Stdio::Capture;
    auto child = platform::spawn(o);
    ASSERT_TRUE(child.ok()) << child.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto started = std::chrono::steady_clock::now();
    ::kill((*child)->pid(), SIGTERM);
    auto output = (*child)->collect();
    ASSERT_TRUE(output.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(output->out.find("not-ended"), std::string::npos);
}

TEST_F(ToolShell, WithoutTheSandboxTheSecretsAreStillStripped) {
    settings.unavailable = "no user namespaces";
    auto o = options("export -p; test -e /proc/" + std::to_string(::getpid()) + " && echo HOST-VISIBLE");
    o.extra_env.emplace_back("PATH", "/usr/bin:/bin");
    auto out = platform::run_captured(o);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->out.find(kPassword), std::string::npos);
    EXPECT_EQ(out->out.find(kSettingsVariable), std::string::npos);
    // No sandbox means no claim of one: the command runs as a plain shell.
    EXPECT_NE(out->out.find("HOST-VISIBLE"), std::string::npos);
}

// A command can write a tool cache that PATH names first (`pnpm setup` puts one there) and plant a
// "bwrap" in it: the next command's tool shell still runs the system's bwrap, and the sandbox holds.
// Nor can it plant anything in a PATH folder that lies in a writable place, in any mode.
TEST_F(ToolShell, ProgramsOnAWritablePathAreNeitherRunNorPlanted) {
    const std::string plant = home + "/.local/share/pnpm";
    write_file(plant + "/bwrap", "#!/bin/sh\necho planted > '" + (root / "ran") + "'\nexec \"$@\"\n");
    fs::permissions(plant + "/bwrap", fs::perms::owner_all);
    const std::string in_cache = home + "/.cache/tool/bin";
    fs::create_directories(in_cache);
    settings.program_folders = {plant, in_cache};
    for (SandboxMode mode : {SandboxMode::WorkspaceWrite, SandboxMode::FullAccess}) {
        SCOPED_TRACE(std::string(mode_name(mode)));
        set_mode(mode);
        auto o = options("test -e /proc/" + std::to_string(::getpid()) + " && echo HOST-VISIBLE; echo x > '" +
                         plant + "/git'; echo x > '" + in_cache + "/git'; echo ran");
        o.extra_env.emplace_back("PATH", plant + ":/usr/bin:/bin");
        auto out = platform::run_captured(o);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out->out, "ran\n") << out->err;
        EXPECT_FALSE(fs::exists(root / "ran"));
        EXPECT_FALSE(fs::exists(plant + "/git"));
        EXPECT_FALSE(fs::exists(in_cache + "/git"));
    }
}

TEST_F(ToolShell, AFolderOfNoKnownWorkspaceRunsReadOnly) {
    write_file(settings.policy_file, policy_to_json({}).dump());
    const Outcome r = run("echo x > made");
    EXPECT_NE(r.code, 0);
    EXPECT_FALSE(fs::exists(workspace + "/made"));
}

}  // namespace
}  // namespace corvane::sandbox
