/*
 * Pins down the file that engine starts and configuration merges leave behind, to the byte. A
 * first test spells out a whole fresh file; a table then runs sequences of starts and merges over
 * a given initial file and compares the result with an expected value built separately from the
 * code under test. Steps of a case share one file, so each works on what the one before it left.
 * The last tests cover a merge that must not touch the file and the merge rule on plain values.
 */
#include "lib/engine/engine_config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <variant>

#include "engine/engine_test_support.hpp"
#include "lib/engine/json_file.hpp"

namespace corvane::engine {
namespace {
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The table's starts and `host_members` both use these two constants, so the expected options
// follow from the same values as the written ones.
constexpr const char* kBase = "https://gw.example/v1";
constexpr const char* kKeyFile = "/run/user/1000/com.vantorix.corvane/gateway-key";

// The text is compared whole, so any added member, changed order or trailing newline fails. The
// key passed in is "secret-key", yet `apiKey` holds only a `{file:...}` reference to the key file.
// The last list names the models that take images: m2 is in it and gets "image" as an input, m1 is
// not and stays text only.
TEST(EngineConfig, AFirstStartWritesExactlyTheHostMembersWithoutTheKey) {
    TempFolder dir;
    ASSERT_TRUE(
        build_engine_config(dir / "opencode.json", {"secret-key", kBase, "m1", {"m1", "m2"}, {"m2"}}, kKeyFile).ok());
    EXPECT_EQ(read_file(dir / "opencode.json"), R"({
  "$schema": "https://opencode.ai/config.json",
  "model": "vantorix/m1",
  "permission": {
    "bash": "ask",
    "edit": "ask",
    "external_directory": "ask",
    "webfetch": "ask"
  },
  "provider": {
    "vantorix": {
      "models": {
        "m1": {
          "modalities": {
            "input": [
              "text"
            ],
            "output": [
              "text"
            ]
          },
          "name": "m1",
          "variants": {
            "high": {
              "reasoningEffort": "high"
            },
            "low": {
              "reasoningEffort": "low"
            }
          }
        },
        "m2": {
          "modalities": {
            "input": [
              "text",
              "image"
            ],
            "output": [
              "text"
            ]
          },
          "name": "m2",
          "variants": {
            "high": {
              "reasoningEffort": "high"
            },
            "low": {
              "reasoningEffort": "low"
            }
          }
        }
      },
      "name": "Vantorix",
      "npm": "@ai-sdk/openai-compatible",
      "options": {
        "apiKey": "{file:/run/user/1000/com.vantorix.corvane/gateway-key}",
        "baseURL": "https://gw.example/v1"
      }
    }
  }
})");
}

// One step of a case: a start with (model, models) or a merge of a patch.
struct Start {
    std::string model;
    std::vector<std::string> models;
};
struct Merge {
    const char* patch;
    // Paths of members to drop, one key per level: {"mcp", "a"} is the member `a` inside `mcp`.
    // They are dropped before the patch goes in, so a path named here can be given a new value by
    // the same merge.
    KeyPaths remove = {};
};
struct Step {
    // The alternative held decides which function the step calls: `build_engine_config` or
    // `merge_engine_config`.
    std::variant<Start, Merge> action;
    const char* error = nullptr;  // expected failure text, nullptr for success
};

struct ConfigCase {
    const char* name;
    std::optional<std::string> initial;  // file content before the steps; none: no file
    std::vector<Step> steps;
    // Afterwards: `others` holds the members besides the host's (or the whole value when
    // `host_model` is empty); host members with that model and these model ids.
    const char* others;
    // No value and an empty string differ here. Without a value no host members are expected; with
    // "" they are, and the model reads "vantorix/".
    std::optional<std::string> host_model;
    std::vector<std::string> host_ids;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// Builds the expected host members apart from the code under test, so a change to what a start
// writes must be repeated here. Models are text only, because the table's starts pass no list of
// image models.
Json host_members(const std::string& model, const std::vector<std::string>& ids) {
    // Starts as an object, since a default value would be null and an empty id list would then
    // expect `null` in place of `{}`.
    Json models = Json::object();
    for (const auto& id : ids) {
        models[id] = {{"name", id},
                      {"modalities", {{"input", {"text"}}, {"output", {"text"}}}},
                      {"variants", {{"high", {{"reasoningEffort", "high"}}}, {"low", {{"reasoningEffort", "low"}}}}}};
    }
    return {{"$schema", kConfigSchema},
            {"model", "vantorix/" + model},
            {"permission", {{"bash", "ask"}, {"edit", "ask"}, {"external_directory", "ask"}, {"webfetch", "ask"}}},
            {"provider",
             {{"vantorix",
               {{"models", models},
                {"name", "Vantorix"},
                {"npm", "@ai-sdk/openai-compatible"},
                {"options", {{"apiKey", std::string("{file:") + kKeyFile + "}"}, {"baseURL", kBase}}}}}}}};
}

class ConfigCases : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigCases, LeaveTheExpectedFile) {
    const auto& c = GetParam();
    TempFolder dir;
    const std::string file = dir / "opencode.json";
    if (c.initial) write_file(file, *c.initial);

    for (const auto& step : c.steps) {
        // Taken before every step, not once per case, because an earlier step may have changed the
        // file by the time a later one fails.
        const std::string before = read_file(file);
        std::optional<std::string> error;
        if (auto* start = std::get_if<Start>(&step.action)) {
            auto built = build_engine_config(file, {"key", kBase, start->model, start->models}, kKeyFile);
            if (!built) error = built.error();
        } else {
            const auto& merge = std::get<Merge>(step.action);
            // The patch goes through `Json::parse`, so the text "null" is a real patch holding
            // null and not the lack of one.
            auto merged = merge_engine_config(file, Json::parse(merge.patch), merge.remove);
            if (!merged)
                error = merged.error();
            else
                EXPECT_EQ(*merged, read_json_file(file)) << "the reply is the whole file";
        }
        if (step.error) {
            // A step that wrongly succeeds shows up as "<success>" against the expected text, so
            // the failure message tells what happened.
            EXPECT_EQ(error.value_or("<success>"), step.error);
            EXPECT_EQ(read_file(file), before) << "a failed step leaves the file unchanged";
        } else {
            EXPECT_FALSE(error.has_value()) << *error;
        }
    }

    // `others` comes first and the host members are laid over it by assignment, not merged.
    // `provider` is thus replaced whole: after a start over `kOtherProvider` the entry "other"
    // must be gone and "other/x" must have become "vantorix/m1", while `mcp`, `plugin` and `theme`
    // stay.
    Json expected = Json::parse(c.others);
    if (c.host_model) {
        Json host = host_members(*c.host_model, c.host_ids);
        for (auto& [key, value] : host.items()) expected[key] = value;
    }
    auto written = read_json_file(file);
    // Stops the test here, since the next line dereferences the value.
    ASSERT_TRUE(written.has_value()) << read_file(file);
    EXPECT_EQ(*written, expected);
    // The comparison above ignores layout; this one checks the text itself.
    EXPECT_EQ(read_file(file), format_json(expected)) << "keys sorted, two spaces, no trailing newline";
}

// Holds members a start keeps (`mcp`, `plugin`, the unknown `theme`) next to two it overwrites
// (`provider`, `model`).
const char* kOtherProvider = R"({"mcp":{"fs":{"type":"local","command":["mcp-fs"]}},"plugin":["p@1"],
  "provider":{"other":{"npm":"x"}},"model":"other/x","theme":"dark"})";

// Two kinds of bad initial file behave differently. Text that parses but is no object, such as
// `[]` or `"x"`, makes a start fail and keeps the file; text that counts as unparsable (a comment,
// a cut-off object, a byte order mark) is replaced by a fresh configuration. For ids, the list
// "a", "  ", "", "a" and a run of Unicode blanks with model "chosen" leaves "a" and "chosen", yet
// " a " keeps its spaces. Removing {"x", "y"} where `x` is 1 changes nothing, as there is no
// object to go into.
INSTANTIATE_TEST_SUITE_P(
    EngineConfig, ConfigCases,
    ::testing::Values(
        ConfigCase{"start_keeps_mcp_plugin_and_unknown_members_and_drops_other_providers",
                   kOtherProvider,
                   {{Start{"m1", {"m1", "m2"}}}},
                   R"({"mcp":{"fs":{"type":"local","command":["mcp-fs"]}},"plugin":["p@1"],"theme":"dark"})",
                   "m1",
                   {"m1", "m2"}},
        ConfigCase{"start_over_an_empty_array_fails", "[]", {{Start{"m1", {"m1"}}, kInvalidConfig}}, "[]"},
        ConfigCase{"start_over_a_string_fails", "\"x\"", {{Start{"m1", {"m1"}}, kInvalidConfig}}, "\"x\""},
        ConfigCase{"start_over_a_comment_starts_afresh",
                   "{\"mcp\":{} // mine\n}",
                   {{Start{"m1", {"m1"}}}},
                   "{}",
                   "m1",
                   {"m1"}},
        ConfigCase{"start_over_a_syntax_error_starts_afresh", "{\"mcp\":", {{Start{"m1", {"m1"}}}}, "{}", "m1", {"m1"}},
        ConfigCase{"start_over_a_byte_order_mark_starts_afresh",
                   "\xEF\xBB\xBF{\"mcp\":{}}",
                   {{Start{"m1", {"m1"}}}},
                   "{}",
                   "m1",
                   {"m1"}},
        ConfigCase{"blank_empty_and_repeated_ids_are_dropped_and_the_model_added",
                   std::nullopt,
                   {{Start{"chosen", {"a", "  ", "", "a", "\u3000\u00a0\t"}}}},
                   "{}",
                   "chosen",
                   {"a", "chosen"}},
        ConfigCase{"ids_keep_their_spaces", std::nullopt, {{Start{" a ", {" a ", "b"}}}}, "{}", " a ", {" a ", "b"}},
        ConfigCase{"an_empty_model_still_gets_an_entry", std::nullopt, {{Start{"", {"a"}}}}, "{}", "", {"a", ""}},
        ConfigCase{"non_ascii_ids_stay_unescaped", std::nullopt, {{Start{"通义", {"通义"}}}}, "{}", "通义", {"通义"}},
        ConfigCase{"merge_adds_a_server_beside_the_existing_one",
                   R"({"mcp":{"a":{"type":"local"}}})",
                   {{Merge{R"({"mcp":{"b":{"type":"remote","url":"http://x"}}})"}}},
                   R"({"mcp":{"a":{"type":"local"},"b":{"type":"remote","url":"http://x"}}})"},
        ConfigCase{"merge_replaces_arrays",
                   R"({"plugin":["old"]})",
                   {{Merge{R"({"plugin":["new"]})"}}},
                   R"({"plugin":["new"]})"},
        ConfigCase{"merge_null_member_sets_null",
                   R"({"mcp":{"a":{}},"x":1})",
                   {{Merge{R"({"mcp":null})"}}},
                   R"({"mcp":null,"x":1})"},
        ConfigCase{"merge_null_replaces_everything_and_the_next_start_fails",
                   R"({"mcp":{}})",
                   {{Merge{"null"}}, {Start{"m1", {"m1"}}, kInvalidConfig}},
                   "null"},
        ConfigCase{
            "merge_over_a_non_object_takes_the_patch", "[1,2]", {{Merge{R"({"a":{"b":1}})"}}}, R"({"a":{"b":1}})"},
        ConfigCase{"merge_before_any_start_then_a_start_adds_the_host_members",
                   std::nullopt,
                   {{Merge{R"({"plugin":["p"],"model":"mine"})"}}, {Start{"m1", {"m1"}}}},
                   R"({"plugin":["p"]})",
                   "m1",
                   {"m1"}},
        ConfigCase{"merge_writes_keys_sorted_whatever_the_patch_order",
                   std::nullopt,
                   {{Merge{R"({"z":1,"a":{"d":[{"y":1,"b":2}],"c":"é"}})"}}},
                   R"({"a":{"c":"é","d":[{"b":2,"y":1}]},"z":1})"},
        ConfigCase{"merge_with_remove_replaces_an_entry_whole",
                   R"({"mcp":{"a":{"command":["x"],"enabled":false,"type":"local"},"b":{"type":"local"}}})",
                   {{Merge{R"({"mcp":{"a":{"type":"remote","url":"http://x"}}})", {{"mcp", "a"}}}}},
                   R"({"mcp":{"a":{"type":"remote","url":"http://x"},"b":{"type":"local"}}})"},
        ConfigCase{"remove_drops_members_and_keeps_the_rest",
                   R"({"mcp":{"a":{},"b":{}},"plugin":["p"],"x":1})",
                   {{Merge{"{}", {{"mcp", "b"}, {"plugin"}}}}},
                   R"({"mcp":{"a":{}},"x":1})"},
        ConfigCase{"remove_through_missing_or_non_object_members_changes_nothing",
                   R"({"mcp":{"a":{}},"x":1})",
                   {{Merge{R"({"y":2})", {{"mcp", "zz"}, {"x", "y"}, {"none", "a", "b"}}}}},
                   R"({"mcp":{"a":{}},"x":1,"y":2})"},
        ConfigCase{"a_later_start_replaces_the_model_list",
                   std::nullopt,
                   {{Start{"m1", {"m1", "m2"}}}, {Start{"m3", {"m3"}}}},
                   "{}",
                   "m3",
                   {"m3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineConfig, AMergeThatChangesNothingLeavesTheFileAsItIs) {
    TempFolder dir;
    const std::string file = dir / "opencode.json";
    // The engine itself may rewrite the file in its own layout; reading must not reformat it.
    write_file(file, "{\"plugin\": [\"p\"], \"$schema\": \"s\"}");
    // An empty patch serves as a plain read: it returns the parsed content and leaves the bytes
    // alone, including the order and spacing that `format_json` would change.
    auto read = merge_engine_config(file, Json::object());
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, Json::parse(R"({"$schema":"s","plugin":["p"]})"));
    EXPECT_EQ(read_file(file), "{\"plugin\": [\"p\"], \"$schema\": \"s\"}");

    // The first merge that does change a value rewrites the whole file in the host's layout.
    // "$schema" moves ahead of "plugin" because `$` sorts before letters.
    ASSERT_TRUE(merge_engine_config(file, Json::parse(R"({"plugin":["q"]})")).ok());
    EXPECT_EQ(read_file(file), "{\n  \"$schema\": \"s\",\n  \"plugin\": [\n    \"q\"\n  ]\n}");
}

// Inside `a.b`, `c` stays 1, `d` goes from 2 to 3 and `f` is added. The array `e` is not joined:
// [1] becomes [2], not [1,2].
TEST(EngineConfig, DeepMergeCombinesObjectsAtEveryDepthOnly) {
    Json base = Json::parse(R"({"a":{"b":{"c":1,"d":2}},"e":[1]})");
    deep_merge(base, Json::parse(R"({"a":{"b":{"d":3,"f":4}},"e":[2]})"));
    EXPECT_EQ(base, Json::parse(R"({"a":{"b":{"c":1,"d":3,"f":4}},"e":[2]})"));
}

}  // namespace
}  // namespace corvane::engine
