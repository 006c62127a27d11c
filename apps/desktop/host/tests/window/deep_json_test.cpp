// JSON nested far deeper than any real input, wherever it enters the host: refused with a clear
// error (or read as no JSON at all), never a crash and never a huge file.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <sstream>

#include "lib/bridge/headless.hpp"
#include "lib/core/json_parse.hpp"
#include "lib/engine/json_file.hpp"
#include "lib/secrets/vault_file.hpp"
#include "lib/window/page_bridge.hpp"
#include "support/temp_files.hpp"

namespace corvane::window {
namespace {

std::string nested(std::size_t depth, const std::string& inside = "1") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

class DeepJson : public ::testing::Test {
protected:
    // Sends one bridge message as the page would and waits for its reply.
    Json call(const std::string& text) {
        std::promise<std::string> done;
        page.handle(text, [&](std::string reply) { done.set_value(std::move(reply)); });
        return Json::parse(done.get_future().get());
    }
    static void run_now(std::function<void()> task) { task(); }

    testing::TempFolder temp;
    AgentState agent;
    HostContext ctx{agent, {temp.str(), temp / "data", "", ""}, "https://vantorix.example", ""};
    bridge::Dispatcher commands{ctx, &DeepJson::run_now};
    PageBridge page{commands};
    std::string config_file = temp / "data/opencode/opencode.json";
};

TEST_F(DeepJson, TheBridgeRefusesItWhateverTheCommand) {
    struct Row {
        const char* name;
        std::string args;
    };
    const Row rows[] = {
        {"vault_get", R"({"account":)" + nested(100'000) + "}"},
        {"no_such_command", nested(100'000)},
        {"opencode_merge_config", R"({"patch":{"a":)" + nested(60'000) + "}}"},
        // 6 KB that would print as megabytes of indentation.
        {"opencode_merge_config", R"({"patch":{"a":)" + nested(3'000) + "}}"},
        {"opencode_merge_config", R"({"patch":{"a":)" + nested(kMaxJsonDepth) + "}}"},
    };
    for (const Row& row : rows) {
        const std::string text = std::string(R"({"id":7,"name":")") + row.name + R"(","args":)" + row.args + "}";
        EXPECT_EQ(call(text),
                  Json({{"id", 7}, {"ok", false}, {"value", {{"code", "MALFORMED_CALL"}, {"message", kJsonTooDeep}}}}))
            << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(config_file));
    // A nesting real input has still goes through.
    auto shallow = call(R"({"id":8,"name":"opencode_merge_config","args":{"patch":{"a":)" + nested(10) + "}}}");
    EXPECT_EQ(shallow["ok"], true) << shallow;
}

TEST_F(DeepJson, TheCommandLineRunnerRefusesIt) {
    std::string name = "vault_get";
    std::string args = R"({"account":)" + nested(100'000) + "}";
    char* argv[] = {name.data(), args.data()};
    std::ostringstream out, err;
    EXPECT_EQ(bridge::run_headless(2, argv, out, err), 2);
    EXPECT_EQ(err.str(), std::string(kJsonTooDeep) + "\n");
}

TEST_F(DeepJson, FilesNestedTooDeepReadAsNoJson) {
    testing::write_file(config_file, R"({"a":)" + nested(100'000) + "}");
    EXPECT_FALSE(engine::read_json_file(config_file).has_value());
    // The merge starts afresh instead of printing the old value back.
    auto merged = call(R"({"id":9,"name":"opencode_merge_config","args":{"patch":{"b":1}}})");
    EXPECT_EQ(merged["value"], Json({{"b", 1}}));
    EXPECT_LT(std::filesystem::file_size(config_file), 100u);

    const std::string vault = temp / "data/vault.json";
    testing::write_file(vault, R"({"session":)" + nested(100'000, R"("x")") + "}");
    EXPECT_EQ(secrets::load_vault_file(vault), Json::object());
}

}  // namespace
}  // namespace corvane::window
