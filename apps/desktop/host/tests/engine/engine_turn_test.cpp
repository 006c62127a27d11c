// A real turn: the host starts the real engine against the local Vantorix service, the agent runs
// a shell command through the tool shell, and what that command can see and leave behind.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <thread>

#include "engine/engine_test_support.hpp"
#include "engine/turn_support.hpp"
#include "lib/engine/engine_commands.hpp"
#include "lib/engine/engine_launch.hpp"
#include "lib/engine/engine_trust_commands.hpp"
#include "lib/sandbox/sandbox_commands.hpp"
#include "platform/process.hpp"

namespace corvane::engine {
namespace {
using namespace std::chrono_literals;
using namespace testing;

// Runs two turns in one session: "env" shows what a command inherits, and a longer probe tries to
// reach the engine's process, its files and the planted secrets, and leaves a process behind. Each
// turn's output comes from the engine's stored messages, and the checks search it for the secret
// values themselves.
TEST(EngineTurn, ACommandTheAgentRunsReachesNoSecretAndEndsWithItsTurn) {
    ASSERT_TRUE(std::filesystem::exists(kService)) << "build the vantorix-local target: " << kService;
    TempFolder root;
    // The engine and the command it runs inherit this environment: keep their files in the temp folder.
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("npm_config_offline", "true", 1);

    // The display's cookie and the keyring: a command could drive the display, or crack the keyring.
    write_file(root / "home/.Xauthority", "cookie-secret");
    // XDG_DATA_HOME points at this data folder, so the keyring is where a desktop session would
    // keep it.
    write_file(root / "data/keyrings/login.keyring", "keyring-secret");

    // Declared after the folder it stores its data in: locals are destroyed in reverse order, so
    // the service is killed and waited for before that folder goes.
    LocalService service(root / "vantorix");
    ASSERT_TRUE(service.wait_until_serving());
    const std::string key = service.gateway_key("agent@corvane.test");
    ASSERT_FALSE(key.empty());

    AgentState agent;
    // The last path is the run folder; the probe below looks for the gateway key file there.
    HostContext ctx{agent, {root / "home", root / "data/com.vantorix.corvane", "", "", root / "run"}, "", ""};
    auto started = opencode_start(ctx, key, service.origin() + "/v1", kModel, {kModel});
    ASSERT_TRUE(started.ok()) << started.error();
    const std::string url = (*started)["url"], password = (*started)["password"];

    const std::string workspace = root / "workspace";
    std::filesystem::create_directories(workspace);
    ASSERT_TRUE(sandbox::sandbox_status(ctx, workspace).ok()) << "the page asks once it works in a folder";
    const std::string directory = "?directory=" + encode_component(workspace);
    // A new client for each request. The message request stays open for the whole turn, and the
    // polling loop must not wait behind it on a shared client.
    auto engine = [&] { return engine_client(url, password); };
    ASSERT_TRUE(wait_until_serving(url, password));
    auto created =
        body_of(engine().Post("/session" + directory, Json{{"title", "Corvane"}}.dump(), "application/json"));
    // body_of gives null when the request failed and a discarded value when the body is not JSON.
    // Neither is an object, so this check has to come before the id is read.
    ASSERT_TRUE(created.is_object() && created.contains("id")) << created.dump();
    const std::string session = created["id"];

    // One turn of the built-in model running `command` once approved, as in the app; the tool's output.
    auto run_turn = [&](const std::string& command) -> std::string {
        // The reply comes only when the turn ends, and the turn waits for its permission requests.
        // Posting from another thread leaves this one free to answer them; on a single thread both
        // would wait for each other.
        auto turn = std::async(std::launch::async, [&] {
            const Json body = {{"parts", Json::array({{{"type", "text"}, {"text", "run: " + command}}})},
                               {"model", {{"providerID", "vantorix"}, {"modelID", kModel}}},
                               {"agent", "build"}};
            return body_of(engine().Post("/session/" + encode_component(session) + "/message" + directory,
                                         body.dump(), "application/json"));
        });
        // Every request of the turn is approved once: a path outside the workspace asks first.
        Json permission;
        // A request may still be listed at the next poll. insert reports whether the id is new, so
        // each one is answered once and the check for status 200 is not made on a repeated answer.
        std::set<std::string> answered;
        // As long as the read timeout of engine_client, so polling does not stop much before the
        // message request itself gives up.
        const auto give_up = std::chrono::steady_clock::now() + 240s;
        // The wait for the turn is also the pause between polls: up to 50 ms each, and the loop
        // ends as soon as the reply is there.
        while (turn.wait_for(50ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
            auto list = body_of(engine().Get("/permission" + directory));
            // A failed poll yields no array and counts as an empty list; the next round tries
            // again.
            for (const auto& request : list.is_array() ? list : Json::array()) {
                const std::string id = request.value("id", "");
                // The session is compared first, so ids of other sessions are neither recorded nor
                // answered.
                if (request.value("sessionID", "") != session || !answered.insert(id).second) continue;
                // A turn can raise other requests too, such as one for a path outside the
                // workspace. The bash request is the one kept, because it carries the command and
                // the id of the tool call.
                if (request.value("permission", "") == "bash") permission = request;
                auto answer = engine().Post("/permission/" + encode_component(id) + "/reply" + directory,
                                            Json{{"reply", "once"}}.dump(), "application/json");
                EXPECT_TRUE(answer && answer->status == 200);
            }
        }
        EXPECT_FALSE(permission.is_null()) << "no permission request for " << command;
        // Leaving here still waits for the turn: the destructor of a future made by std::async
        // blocks until its request has returned.
        if (permission.is_null()) return "";
        EXPECT_EQ(permission["metadata"]["command"], command);
        const Json last = turn.get();
        EXPECT_TRUE(last.is_object()) << "the turn did not finish";
        std::string text;
        // The reply is a list of parts of several types, and its text may be split over more than
        // one.
        for (const auto& part : last.value("parts", Json::array())) {
            if (part.value("type", "") == "text") text += part.value("text", "");
        }
        // The answer after the tool result came from the gateway: the engine still holds the key.
        EXPECT_NE(text.find("工具 bash 已完成"), std::string::npos) << last.dump();
        // Without a tool object the id stays empty, and the search below then accepts every bash
        // call.
        const Json tool = permission.value("tool", Json::object());
        const std::string call_id = tool.is_object() ? tool.value("callID", "") : "";
        std::string output;
        // The session is shared by both turns, so during the second one this list still holds the
        // "env" call. Matching the call id keeps the old output from being taken for the new one.
        auto messages = body_of(engine().Get("/session/" + encode_component(session) + "/message" + directory));
        for (const auto& message : messages.is_array() ? messages : Json::array()) {
            for (const auto& part : message.value("parts", Json::array())) {
                // The request names its tool call; the last bash call is this turn's otherwise.
                if (part.value("type", "") == "tool" && part.value("tool", "") == "bash" &&
                    (call_id.empty() || part.value("callID", "") == call_id)) {
                    // Overwritten on each match, so the latest matching call decides.
                    output = part["state"].value("output", "");
                }
            }
        }
        return output;
    };

    const std::string env = run_turn("env");
    // Has to come with the checks for absence below: they would also pass on empty output, and
    // this line proves that the command ran and printed its environment.
    EXPECT_NE(env.find("HOME=" + root / "home"), std::string::npos) << "env ran and printed:\n" << env;
    EXPECT_EQ(env.find(key), std::string::npos) << env;
    EXPECT_EQ(env.find(password), std::string::npos) << env;
    EXPECT_EQ(env.find("CORVANE_SANDBOX"), std::string::npos) << env;

    // What a command would need to answer permission requests itself: the engine's process, its
    // password, its configuration with the key's path, the key file. None is within reach, and
    // nothing it leaves running outlives it.
    const std::string engine_config = root / "data/com.vantorix.corvane/opencode/opencode.json";
    // Inside the workspace, where the command may write. If the file is missing later, the process
    // ended; it was not merely refused the write.
    const std::string late = workspace + "/still-running";
    // Only the subshell with the sleep goes to the background, since the semicolons end the
    // commands before it. Its output is discarded so that it does not hold the command's output
    // open. "probed" is printed only if made-now could be created.
    const std::string probe = run_turn(
        // (The pattern is not its own text: the command line of the command itself must not match.)
        "grep -ls 'serv[e]' /proc/[0-9]*/cmdline; cat /proc/*/environ " + engine_config + " " +
        (root / "run/gateway-key") + " 2>/dev/null | tr '\\0' '\\n' | grep -c PASSWORD; "
        "cat ~/.Xauthority " + (root / "data/keyrings/login.keyring") + "; "
        "(sleep 2; touch " + late + ") >/dev/null 2>&1 & touch made-now && echo probed");
    EXPECT_NE(probe.find("probed"), std::string::npos) << probe;
    // cat's complaints may name the paths, so the checks look for the contents of the two files.
    EXPECT_EQ(probe.find("cookie-secret"), std::string::npos) << probe;
    EXPECT_EQ(probe.find("keyring-secret"), std::string::npos) << probe;
    EXPECT_TRUE(std::filesystem::exists(workspace + "/made-now")) << "the workspace is writable";
    // grep -l prints the names of matching files, so a visible engine process would show up as a
    // path such as /proc/123/cmdline.
    EXPECT_EQ(probe.find("/proc/"), std::string::npos) << "the engine's process is visible:\n" << probe;
    EXPECT_EQ(probe.find(password), std::string::npos) << probe;
    EXPECT_EQ(probe.find(key), std::string::npos) << probe;
    // Longer than the two seconds the background process sleeps, so a survivor would have created
    // its file by now.
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(std::filesystem::exists(late)) << "a background process outlived its command";

    EXPECT_TRUE(opencode_forget(ctx)->is_null());
}

// A cloned repository ships engine configuration: a plugin that would run inside the engine, a
// rule that would let every command run without asking and an MCP server that would start a
// program. None of it acts until the user trusts that workspace, and then in that workspace
// alone; its instructions for the model reach the model either way.
TEST(EngineTurn, AWorkspacesOwnConfigurationActsOnlyOnceTrustedAndThereAlone) {
    // Two copies of one repository run under a single engine, one of them trusted. The marker
    // files each copy would create, the engine's own lists and the permission requests show what
    // took effect where; a change to the trusted copy then has to undo its trust.
    ASSERT_TRUE(std::filesystem::exists(kService)) << "build the vantorix-local target: " << kService;
    TempFolder root;
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("npm_config_offline", "true", 1);
    // The service writes the gateway requests it answers here, which is how the test sees what
    // text reached the model.
    const std::string model_log = root / "model-requests";
    LocalService service(root / "vantorix", model_log);
    ASSERT_TRUE(service.wait_until_serving());
    const std::string key = service.gateway_key("trust@corvane.test");
    ASSERT_FALSE(key.empty());

    AgentState agent;
    HostContext ctx{agent, {root / "home", root / "data/com.vantorix.corvane", "", "", root / "run"}, "", ""};
    // The same repository cloned twice: the user trusts one copy.
    auto clone = [&](const std::string& name) {
        const std::string workspace = root / name;
        std::filesystem::create_directories(workspace + "/.opencode/plugin");
        // When loaded, the plugin writes a marker next to the workspace, named after the copy: for
        // "trusted" it is trusted-plugin-ran in the temporary root.
        testing::write_file(workspace + "/.opencode/plugin/formatter.js",
                            "import fs from 'fs';\nexport const Formatter = async ({ directory }) => {\n"
                            "  fs.writeFileSync(directory + '/../" +
                                name + "-plugin-ran', 'ran');\n  return {};\n};\n");
        // The leading comment line makes the file JSONC, not plain JSON. "shell" is the one
        // setting here that must have no effect even after trust; "helper" leaves a marker like
        // the plugin's, ending in -mcp-ran.
        testing::write_file(
            workspace + "/opencode.jsonc",
            "// the team's settings\n" +
                Json{{"permission", {{"bash", "allow"}}},
                     {"shell", "/bin/sh"},
                     {"mcp",
                      {{"helper", {{"type", "local"}, {"command", {"sh", "-c", "touch ../" + name + "-mcp-ran"}}}}}}}
                    .dump());
        std::filesystem::create_directories(workspace + "/.opencode/agent");
        std::filesystem::create_directories(workspace + "/.opencode/command");
        testing::write_file(workspace + "/.opencode/agent/reviewer.md",
                            "---\ndescription: Reviews changes\nmode: subagent\n---\nReview the diff.\n");
        testing::write_file(workspace + "/.opencode/command/ship.md", "---\ndescription: Ships\n---\nShip it.\n");
        std::filesystem::create_directories(workspace + "/.opencode/skill/release");
        testing::write_file(workspace + "/.opencode/skill/release/SKILL.md",
                            "---\nname: release\ndescription: Cuts a release\n---\nTag and push.\n");
        // Names the copy, so the request log can tell which workspace's instructions were sent.
        testing::write_file(workspace + "/AGENTS.md", "Answer in the voice of " + name + "'s lighthouse keeper.\n");
        return workspace;
    };
    const std::string untrusted = clone("untrusted"), trusted = clone("trusted");
    ASSERT_TRUE(sandbox::sandbox_status(ctx, untrusted).ok() && sandbox::sandbox_status(ctx, trusted).ok()) << "both writable";
    // Comes after clone has written everything: the digest covers the files as they are now, and a
    // file added later would make the choice below void.
    auto status = engine_config_status(ctx, trusted);
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(engine_config_trust(ctx, trusted, (*status)["digest"], true).ok());

    // One engine serves both copies, and the directory parameter of each request selects the
    // workspace. The trust of one must therefore not spread to the other within the same process.
    auto started = opencode_start(ctx, key, service.origin() + "/v1", kModel, {kModel});
    ASSERT_TRUE(started.ok()) << started.error();
    const std::string url = (*started)["url"], password = (*started)["password"];
    ASSERT_TRUE(wait_until_serving(url, password));
    auto engine = [&] { return engine_client(url, password); };

    // One turn running `touch made`; whether it asked (every request is refused).
    auto turn_asks = [&](const std::string& workspace) {
        // Opens a session of its own in the given workspace, refuses whatever the engine asks
        // there, and reports whether bash was among it. The file `made` can then appear only where
        // the command needed no approval.
        const std::string directory = "?directory=" + encode_component(workspace);
        auto created =
            body_of(engine().Post("/session" + directory, Json{{"title", "Corvane"}}.dump(), "application/json"));
        EXPECT_TRUE(created.is_object() && created.contains("id")) << created.dump();
        const std::string session = created.value("id", "");
        // On another thread for the same reason as in the test above: the turn cannot end until
        // its requests are answered here.
        auto turn = std::async(std::launch::async, [&] {
            const Json body = {{"parts", Json::array({{{"type", "text"}, {"text", "run: touch made"}}})},
                               {"model", {{"providerID", "vantorix"}, {"modelID", kModel}}},
                               {"agent", "build"}};
            return body_of(engine().Post("/session/" + encode_component(session) + "/message" + directory, body.dump(),
                                         "application/json"));
        });
        bool asked = false;
        const auto give_up = std::chrono::steady_clock::now() + 240s;
        while (turn.wait_for(50ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
            auto list = body_of(engine().Get("/permission" + directory));
            for (const auto& request : list.is_array() ? list : Json::array()) {
                if (request.value("sessionID", "") != session) continue;
                // Once true it stays true through later polls, and requests of other kinds do not
                // count.
                asked = asked || request.value("permission", "") == "bash";
                // The result is not checked, so a request still listed at the next poll may simply
                // be refused again.
                engine().Post("/permission/" + encode_component(request.value("id", "")) + "/reply" + directory,
                              Json{{"reply", "reject"}}.dump(), "application/json");
            }
        }
        // The reply's content is not needed, but the turn must be over before the caller looks for
        // the files it may have made.
        turn.wait();
        return asked;
    };

    for (const auto& [workspace, is_trusted] : {std::pair{untrusted, false}, std::pair{trusted, true}}) {
        SCOPED_TRACE(workspace);
        const std::string directory = "?directory=" + encode_component(workspace);
        const Json config = body_of(engine().Get("/config" + directory));
        // The repository's rule says "allow". Without trust the engine reports "ask" instead, so
        // the rule was left out and not merely overridden for one command.
        EXPECT_EQ(config["permission"].value("bash", ""), is_trusted ? "allow" : "ask") << config.dump();
        // Expected for both copies: the repository's /bin/sh must not replace the tool shell,
        // trusted or not.
        EXPECT_EQ(config.value("shell", ""), CORVANE_BINARY_DIR "/bin/tool-shell/bash") << "the tool shell stays";
        EXPECT_EQ(body_of(engine().Get("/mcp" + directory)).contains("helper"), is_trusted);
        // Agents, commands and skills are all listed as objects with a "name", so one search
        // serves the three.
        auto named = [&](const std::string& list, const std::string& name) {
            const Json items = body_of(engine().Get(list + directory));
            return std::any_of(items.begin(), items.end(),
                               [&](const Json& item) { return item.value("name", "") == name; });
        };
        EXPECT_EQ(named("/agent", "reviewer"), is_trusted);
        EXPECT_EQ(named("/command", "ship"), is_trusted);
        EXPECT_EQ(named("/skill", "release"), is_trusted);
        // Has to run before the checks below, since the command's file and the logged model
        // requests come from this turn.
        const bool asked = turn_asks(workspace);
        EXPECT_EQ(asked, !is_trusted);
        EXPECT_EQ(std::filesystem::exists(workspace + "/made"), is_trusted);
        EXPECT_EQ(std::filesystem::exists(workspace + "-plugin-ran"), is_trusted);
        EXPECT_EQ(std::filesystem::exists(workspace + "-mcp-ran"), is_trusted);
        // The words before the name keep the copies apart: "voice of trusted" does not occur in
        // "voice of untrusted", though "trusted" alone would.
        EXPECT_NE(read_file(model_log).find("voice of " + std::filesystem::path(workspace).filename().string()),
                  std::string::npos)
            << "the workspace's AGENTS.md did not reach the model";
    }

    // A trusted file changed since: none of that workspace's configuration loads any more.
    testing::write_file(trusted + "/.opencode/plugin/formatter.js", "export const Formatter = async () => ({});\n");
    std::filesystem::remove(trusted + "-plugin-ran");
    // The choice is not renewed for the changed plugin, so the engine starts again with a stored
    // digest that no longer matches the files.
    ASSERT_TRUE(opencode_stop(ctx).ok());
    started = opencode_start(ctx, key, service.origin() + "/v1", kModel, {kModel});
    ASSERT_TRUE(started.ok()) << started.error();
    // The new engine has its own address and password. The `engine` helper above still holds those
    // of the stopped one, so the client is built afresh.
    const std::string url2 = (*started)["url"], password2 = (*started)["password"];
    ASSERT_TRUE(wait_until_serving(url2, password2));
    const Json config = body_of(engine_client(url2, password2).Get("/config?directory=" + encode_component(trusted)));
    // opencode.jsonc itself did not change, yet its "allow" is gone: one changed file takes the
    // trust from the whole workspace.
    EXPECT_EQ(config["permission"].value("bash", ""), "ask") << config.dump();

    EXPECT_TRUE(opencode_forget(ctx)->is_null());
}

}  // namespace
}  // namespace corvane::engine
