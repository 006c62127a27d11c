// The real OpenCode engine driven against this gateway, configured the way the desktop host does it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "child_process.hpp"
#include "service_fixture.hpp"

namespace vx::test {
namespace {

using nlohmann::json;

// Binds a loopback socket to port 0 so the kernel picks an unused port, then reads the choice back
// with getsockname. The socket is closed before returning because the engine has to bind that same
// number itself.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still zero from the value initialisation, which is what asks for an automatic
    // port.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Percent-encodes each byte outside the set that JavaScript's encodeURIComponent leaves alone. A
// slash (0x2F) becomes %2F, so a whole path fits into one query value, and a multi-byte UTF-8
// character becomes one escape per byte.
std::string encode_component(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters twice: std::isalnum is undefined for negative values, and c >> 4 must stay
    // within 0 to 15 to index kHex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Defines one provider whose requests go to `base_url` with `key`. The model reference is provider
// id, slash, model id, so "vantorix" must match the key under "provider" and the providerID sent
// with the prompt. "bash" has to stay on "ask", or the test would find no permission request to
// answer.
json engine_config(const std::string& key, const std::string& base_url) {
    const json variants = {{"high", {{"reasoningEffort", "high"}}}, {"low", {{"reasoningEffort", "low"}}}};
    return {{"$schema", "https://opencode.ai/config.json"},
            {"model", "vantorix/deepseek-v4-pro"},
            {"permission", {{"bash", "ask"}, {"edit", "ask"}, {"external_directory", "ask"}, {"webfetch", "ask"}}},
            {"provider",
             {{"vantorix",
               {{"models", {{"deepseek-v4-pro", {{"name", "deepseek-v4-pro"}, {"variants", variants}}}}},
                {"name", "Vantorix"},
                {"npm", "@ai-sdk/openai-compatible"},
                {"options", {{"apiKey", key}, {"baseURL", base_url}}}}}}}};
}

TEST(Engine, RunCommandAsksPermissionThenSummarisesAndIsMetered) {
    if (!std::filesystem::exists(OPENCODE_BIN)) GTEST_SKIP() << "engine binary absent: " << OPENCODE_BIN;

    RunningService svc;
    const std::string session = svc.sign_in("agent@x.io");
    const std::string key = svc.gateway_key(session);

    TempDir dir;
    // The workspace and the engine's home are siblings, so listing the workspace shows the marker
    // file and none of the engine's own state.
    const auto ws = dir.path() / "workspace";
    const auto home = dir.path() / "home";
    std::filesystem::create_directories(ws);
    std::filesystem::create_directories(home / ".config");
    std::ofstream(ws / "marker-file.txt") << "x\n";
    const auto config_file = dir.path() / "opencode.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the engine is started.
    std::ofstream(config_file) << engine_config(key, svc.origin() + "/v1").dump(2);

    const int port = free_port();
    const std::string password = "0123456789abcdef0123456789abcdef0123456789abcdef";
    // Home, XDG folders, config and database all point into the temporary folder, so a developer's
    // own engine setup is neither read nor changed. Being declared after `svc` and `dir`, the
    // engine object is destroyed before the gateway it calls and the folder it uses.
    ChildProcess engine(
        {OPENCODE_BIN, "serve", "--hostname", "127.0.0.1", "--port", std::to_string(port), "--log-level", "WARN"},
        {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
         "XDG_DATA_HOME=" + (home / ".local/share").string(), "XDG_CACHE_HOME=" + (home / ".cache").string(),
         "XDG_STATE_HOME=" + (home / ".local/state").string(), "OPENCODE_CONFIG=" + config_file.string(),
         "OPENCODE_DB=" + (dir.path() / "opencode.db").string(), "OPENCODE_SERVER_PASSWORD=" + password,
         "OPENCODE_DISABLE_AUTOUPDATE=1", "OPENCODE_DISABLE_MODELS_FETCH=1", "OPENCODE_DISABLE_DEFAULT_PLUGINS=1",
         "OPENCODE_DISABLE_LSP_DOWNLOAD=1"});
    // The engine announces itself on standard output once it listens.
    const std::string banner = engine.read_line(120000);
    ASSERT_NE(banner.find("listening"), std::string::npos) << banner;

    // Makes a new client per caller, since the prompt occupies its connection while the main
    // thread polls and answers on another.
    auto client = [&] {
        httplib::Client c("127.0.0.1", port);
        c.set_basic_auth("opencode", password);
        c.set_read_timeout(240, 0);
        return c;
    };
    const std::string directory = "?directory=" + encode_component(ws.string());
    auto c = client();
    auto created = c.Post("/session" + directory, json{{"title", "Corvane"}}.dump(), "application/json");
    ASSERT_TRUE(created && created->status == 200) << (created ? created->body : "no reply");
    const std::string sid = json::parse(created->body)["id"];

    // Posting the message gets its reply only when the turn is over, and the turn waits for the
    // permission answer below. Running it on another thread keeps the two from deadlocking.
    auto turn = std::async(std::launch::async, [&] {
        auto prompt = client();
        const json body = {{"parts", json::array({{{"type", "text"}, {"text", "run: ls"}}})},
                           {"model", {{"providerID", "vantorix"}, {"modelID", "deepseek-v4-pro"}}},
                           {"agent", "build"}};
        auto reply =
            prompt.Post("/session/" + encode_component(sid) + "/message" + directory, body.dump(), "application/json");
        return reply ? json::parse(reply->body, nullptr, false) : json();
    });

    json permission;
    // Polls up to 600 times with 300 ms pauses, about 180 seconds, which is below the 240-second
    // read timeout of the pending prompt. Matching on the session id picks out this turn's
    // request.
    for (int i = 0; i < 600 && permission.is_null(); ++i) {
        auto list = json::parse(c.Get("/permission" + directory)->body, nullptr, false);
        if (list.is_array())
            for (const auto& p : list)
                if (p.value("sessionID", "") == sid) permission = p;
        if (permission.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_FALSE(permission.is_null()) << "no permission request";
    EXPECT_EQ(permission["permission"], "bash");
    EXPECT_EQ(permission["metadata"]["command"], "ls");

    // The answer has to go out before turn.get(), which blocks until the turn finishes.
    auto answered = c.Post("/permission/" + encode_component(permission["id"]) + "/reply" + directory,
                           json{{"reply", "once"}}.dump(), "application/json");
    ASSERT_TRUE(answered && answered->status == 200);

    const json last = turn.get();
    std::string text;
    for (const auto& part : last.value("parts", json::array()))
        if (part.value("type", "") == "text") text += part.value("text", "");
    // This sentence is what the local model writes after a tool result, so finding it shows that
    // the command's output went back through the gateway. The marker file name then shows that ls
    // really ran in the workspace.
    EXPECT_NE(text.find("工具 bash 已完成"), std::string::npos) << last.dump();
    EXPECT_NE(text.find("marker-file.txt"), std::string::npos) << text;

    auto summary = body_of(svc.client().Get("/api/tm/usage/summary?hours=1", bearer(session)))["summary"];
    EXPECT_EQ(summary["requests"], 2);  // the tool call, then the answer after it
    EXPECT_EQ(summary["error_rate"], 0.0);
    EXPECT_GT(summary["cached_tokens"], 0);  // the second call repeats the first one's prompt
    EXPECT_EQ(summary["models"][0]["model"], "deepseek-v4-pro");
}

}  // namespace
}  // namespace vx::test
