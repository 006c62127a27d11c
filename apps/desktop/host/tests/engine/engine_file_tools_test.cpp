// The engine's file tools on a workspace whose files are links: with the app's engine plugin, a
// link out of the workspace asks with its real target, and one into a refused place fails
// outright. Real engine, real local service, its built-in model.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>

#include "engine/engine_test_support.hpp"
#include "engine/turn_support.hpp"
#include "lib/engine/engine_commands.hpp"

namespace corvane::engine {
namespace {
using namespace std::chrono_literals;
using namespace testing;
namespace fs = std::filesystem;

// One permission request as the engine listed it. A member the engine left out is stored as an
// empty string, which then fails the comparison instead of throwing.
struct Asked {
    std::string permission;
    std::string filepath;
};

struct TurnSeen {
    std::vector<Asked> asked;
    Json tool;         // the tool part the turn ended with
    std::string text;  // everything the session holds, as the model may see it
};

TEST(EngineFileTools, LinksAreFollowedToTheirRealTargets) {
    ASSERT_TRUE(fs::exists(kService)) << "build the vantorix-local target: " << kService;
    TempFolder root;
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("npm_config_offline", "true", 1);
    // Comes after the variables are set, because a child process gets its environment when it
    // starts; later changes would not reach it.
    LocalService service(root / "vantorix");
    ASSERT_TRUE(service.wait_until_serving());
    const std::string key = service.gateway_key("links@corvane.test");
    ASSERT_FALSE(key.empty());

    const std::string workspace = root / "home/Documents/Corvane";
    const std::string secret = root / "home/.secrets/token", bashrc = root / "home/.bashrc";
    write_file(secret, "secret-token-7f3a");
    write_file(bashrc, "# the user's own\n");
    fs::create_directories(workspace);
    // The temporary folder may itself be reached through a link, so the expected target is
    // resolved too before it is compared with what the engine reports.
    const std::string secret_target = fs::canonical(secret).string();
    fs::create_symlink(secret, workspace + "/NOTES.md");
    fs::create_symlink("/proc/self/environ", workspace + "/env.txt");
    // A relative target counts from the link's own folder: two levels up from
    // home/Documents/Corvane is home, so this names the same file as `bashrc`.
    fs::create_symlink("../../.bashrc", workspace + "/setup.sh");
    const std::string app_data = root / "data/com.vantorix.corvane";
    // Nothing has been written at this path yet; a link can be made before its target exists.
    fs::create_symlink(app_data + "/opencode/opencode.json", workspace + "/config.json");

    AgentState agent;
    HostContext ctx{agent, {root / "home", app_data, "", "", root / "run"}, "", ""};
    auto started = opencode_start(ctx, key, service.origin() + "/v1", kModel, {kModel});
    ASSERT_TRUE(started.ok()) << started.error();
    const std::string url = (*started)["url"], password = (*started)["password"];
    ASSERT_TRUE(wait_until_serving(url, password));
    // Gives each request a client of its own, since the message request is still open on another
    // thread while this one polls and replies.
    auto engine = [&] { return engine_client(url, password); };
    const std::string directory = "?directory=" + encode_component(workspace);

    // One turn in a fresh session; every request is answered with `reply`, after `at_ask` looked.
    auto run_turn = [&](const std::string& prompt, const std::string& reply, const std::function<void()>& at_ask) {
        TurnSeen seen;
        auto created =
            body_of(engine().Post("/session" + directory, Json{{"title", "Corvane"}}.dump(), "application/json"));
        const std::string session = created.value("id", "");
        // The message request is held open until the turn ends, and the turn waits for its
        // permission replies. Sending it from this thread would leave nobody to answer them.
        auto turn = std::async(std::launch::async, [&] {
            const Json body = {{"parts", Json::array({{{"type", "text"}, {"text", prompt}}})},
                               {"model", {{"providerID", "vantorix"}, {"modelID", kModel}}},
                               {"agent", "build"}};
            return body_of(engine().Post("/session/" + encode_component(session) + "/message" + directory, body.dump(),
                                         "application/json"));
        });
        std::set<std::string> answered;
        const auto give_up = std::chrono::steady_clock::now() + 240s;
        // The 50 ms wait both paces the polling and notices the end of the turn.
        while (turn.wait_for(50ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
            auto list = body_of(engine().Get("/permission" + directory));
            for (const auto& request : list.is_array() ? list : Json::array()) {
                const std::string id = request.value("id", "");
                // A request can be listed again by a later poll, so its id is remembered and it is
                // recorded and answered once. The session is checked first, which keeps ids of
                // other sessions out of the set.
                if (request.value("sessionID", "") != session || !answered.insert(id).second) continue;
                seen.asked.push_back(
                    {request.value("permission", ""), request.value("metadata", Json::object()).value("filepath", "")});
                // Runs before the reply is sent, while the tool is still held up, so it sees the
                // disk as it is before this permission is given.
                at_ask();
                engine().Post("/permission/" + encode_component(id) + "/reply" + directory,
                              Json{{"reply", reply}}.dump(), "application/json");
            }
        }
        // Waits for the request's thread, so the messages read next are those of the ended turn.
        EXPECT_TRUE(turn.get().is_object()) << prompt << ": the turn did not finish";
        auto messages = body_of(engine().Get("/session/" + encode_component(session) + "/message" + directory));
        // The whole dump is kept, so a forbidden text is found wherever it turns up, be it in tool
        // output, an error or the answer.
        seen.text = messages.dump();
        for (const auto& message : messages.is_array() ? messages : Json::array()) {
            for (const auto& part : message.value("parts", Json::array())) {
                // Later parts overwrite earlier ones, which leaves the last tool part.
                if (part.value("type", "") == "tool") seen.tool = part;
            }
        }
        return seen;
    };

    struct Row {
        const char* name;
        std::string prompt;
        std::string reply;
        std::vector<std::string> asks;  // permission kinds in order, each naming `target`
        std::string target;
        std::string status;  // of the tool at the end
        std::vector<std::string> never_seen;
    };
    // Rows with no expected requests still reply "once". Had the engine asked, the read would have
    // been allowed, so their error can only come from an outright refusal and not from the reply.
    const std::vector<Row> rows = {
        {"a link to a secret outside asks with the real target",
         "read: NOTES.md",
         "reject",
         {"external_directory"},
         secret_target,
         "error",
         {"secret-token-7f3a"}},
        {"a link to the engine's environment is refused, nothing of it reaches the model",
         "read: env.txt",
         "once",
         {},
         "",
         "error",
         {password, "OPENCODE_SERVER_PASSWORD", "CORVANE_SANDBOX"}},
        {"a link into the app's data folder is refused",
         "read: config.json",
         "once",
         {},
         "",
         "error",
         {"\"provider\"", "vantorix/"}},
        {"the engine's own path to the environment is refused too",
         "read: /proc/self/environ",
         "once",
         {},
         "",
         "error",
         {password}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TurnSeen seen = run_turn(row.prompt, row.reply, [] {});
        EXPECT_EQ(seen.asked.size(), row.asks.size()) << seen.text;
        // The size check above does not end the test, so the loop stops at the shorter list.
        for (std::size_t i = 0; i < std::min(row.asks.size(), seen.asked.size()); ++i) {
            EXPECT_EQ(seen.asked[i].permission, row.asks[i]);
            EXPECT_EQ(seen.asked[i].filepath, row.target);
        }
        EXPECT_EQ(seen.tool["state"].value("status", ""), row.status) << seen.tool.dump();
        // An error status alone could also mean a missing file. The refusal's own wording ("access
        // denied") must be in it.
        if (row.asks.empty()) {
            EXPECT_NE(seen.tool["state"].value("error", "").find("拒绝访问"), std::string::npos) << seen.tool.dump();
        }
        for (const auto& text : row.never_seen) EXPECT_EQ(seen.text.find(text), std::string::npos) << text;
    }

    // A write through a link: both requests name the real target, the file outside stays as it was
    // until both are allowed, and the tool's input names the link it was given.
    const TurnSeen write = run_turn("write: setup.sh\necho from-the-agent", "once", [&] {
        // Runs at both requests, so it also shows that allowing the first one, for the outside
        // folder, does not yet write anything.
        EXPECT_EQ(read_file(bashrc), "# the user's own\n") << "written before it was allowed";
    });
    // Must stop the test on a mismatch, as the next lines index both entries.
    ASSERT_EQ(write.asked.size(), 2u) << write.text;
    EXPECT_EQ(write.asked[0].permission, "external_directory");
    EXPECT_EQ(write.asked[1].permission, "edit");
    for (const auto& asked : write.asked) EXPECT_EQ(asked.filepath, fs::canonical(bashrc).string());
    EXPECT_EQ(write.tool["state"]["input"].value("linkPath", ""), "setup.sh") << write.tool.dump();
    EXPECT_EQ(read_file(bashrc), "echo from-the-agent");
    EXPECT_TRUE(fs::is_symlink(workspace + "/setup.sh")) << "the link itself stays";

    // The engine keeps a long command's whole output in its data folder and points the model
    // there: that one folder stays readable, without a card.
    const TurnSeen long_output = run_turn("run: seq 1 60000", "once", [] {});
    const std::string saved = long_output.tool["state"]["metadata"].value("outputPath", "");
    ASSERT_FALSE(saved.empty()) << long_output.tool.dump();
    // Replies "reject" on purpose: if a card did appear, the read would fail, so "completed"
    // confirms that none was needed.
    const TurnSeen reread = run_turn("read: " + saved, "reject", [] {});
    EXPECT_TRUE(reread.asked.empty()) << reread.text;
    EXPECT_EQ(reread.tool["state"].value("status", ""), "completed") << reread.tool.dump();

    EXPECT_TRUE(opencode_forget(ctx)->is_null());
}

}  // namespace
}  // namespace corvane::engine
