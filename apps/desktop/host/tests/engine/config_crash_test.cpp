// The engine configuration survives a host killed while writing it: the file always parses and
// holds the last configuration written or the one being written, never a mix or a cut.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine_test_support.hpp"
#include "lib/engine/engine_config.hpp"
#include "lib/engine/json_file.hpp"
#include "support/kill_while_writing.hpp"

namespace corvane::engine {
namespace {

using corvane::testing::kill_while_writing;
using corvane::testing::kKillRounds;
using corvane::testing::KillFolder;

// The user's own members, which every write keeps, and enough models that a write takes several
// pieces of work.
const char* const kUserMembers = R"({"agent":{"build":{"tools":{"bash":false}}},"plugin":["corvane-skills"]})";
// Where the engine reads the gateway key from; the writer only names it.
const char* const kKeyFile = "/run/user/1/com.vantorix.corvane/gateway-key";

EngineStart start_of(std::uint64_t version) {
    EngineStart start{"key", "http://127.0.0.1:4096/v1", "m-" + std::to_string(version), {}};
    for (int i = 0; i < 60; ++i) start.models.push_back("model-" + std::to_string(i) + "-" + std::to_string(version));
    return start;
}

TEST(EngineConfigCrash, KilledWriterLeavesTheOldOrTheNewFile) {
    KillFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string file = folder / "opencode.json";
    const std::string side = folder / "expected/opencode.json";
    std::filesystem::create_directories(folder / "expected");

    // The exact text of each version, from the same writer on a copy of the user's file.
    std::map<std::uint64_t, std::string> texts;
    auto text_of = [&](std::uint64_t version) -> const std::string& {
        if (!texts.contains(version)) {
            testing::write_file(side, kUserMembers);
            EXPECT_TRUE(build_engine_config(side, start_of(version), kKeyFile).ok());
            texts[version] = testing::read_file(side);
        }
        return texts[version];
    };

    auto prepare = [&] {
        testing::write_file(file, kUserMembers);
        ASSERT_TRUE(build_engine_config(file, start_of(0), kKeyFile).ok());
    };
    auto write = [&](std::uint64_t version) { return build_engine_config(file, start_of(version), kKeyFile).ok(); };
    auto read = [&]() -> std::optional<std::uint64_t> {
        const std::string text = testing::read_file(file);
        auto config = parse_json_text(text);
        if (!config || !config->is_object()) return std::nullopt;
        const std::string model = config->value("model", "");
        if (!model.starts_with("vantorix/m-")) return std::nullopt;
        const std::uint64_t version = std::stoull(model.substr(std::string("vantorix/m-").size()));
        if (text != text_of(version)) return std::nullopt;
        return version;
    };

    auto rounds = kill_while_writing(kKillRounds, folder, {prepare, write, read});
    RecordProperty("kept_old", rounds.kept_old);
    RecordProperty("got_new", rounds.got_new);
    EXPECT_EQ(rounds.kept_old + rounds.got_new, kKillRounds);
    // The user's own members are still there after all the kills.
    auto config = read_json_file(file);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->at("plugin"), Json::parse(R"(["corvane-skills"])"));
}

}  // namespace
}  // namespace corvane::engine
