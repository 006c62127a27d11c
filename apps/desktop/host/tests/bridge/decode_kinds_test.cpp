// The argument kinds of the window shell's commands, decoded by the one decoder.
#include <gtest/gtest.h>

#include "lib/bridge/command_table.hpp"

namespace corvane::bridge {
namespace {

// Describes a made-up command that covers the argument kinds under test. `rid` and `headers` are
// required; the other four keys may be left out. The entry is a function-local static, built on
// the first call and shared by later ones, so the returned reference stays valid for the whole
// run. An empty ValueBody is enough, since the tests here stop at decode_args and do not run the
// command.
const CommandEntry& entry() {
    static const CommandEntry kEntry{"kinds",
                                     {{"rid", ArgType::Id},
                                      {"headers", ArgType::HeaderList},
                                      {"body", ArgType::OptionalBase64},
                                      {"directory", ArgType::OptionalBool},
                                      {"tag", ArgType::OptionalString},
                                      {"remove", ArgType::OptionalKeyPaths}},
                                     Runs::OnCaller,
                                     ValueBody{}};
    return kEntry;
}

// One JSON argument text with the outcome expected for it. `error` must point to a string even for
// a success, because the test reads its first character.
struct KindCase {
    const char* args;
    /// The error text, or "" when decoding succeeds.
    const char* error;
};

class DecodingKinds : public ::testing::TestWithParam<KindCase> {};

// The first character of the expected error picks the branch: "" begins with its terminator, which
// reads as false and means success. Errors are compared as whole strings, so rewording a decoder
// message means changing the cases below as well.
TEST_P(DecodingKinds, AnswersWithTheExactText) {
    auto decoded = decode_args(entry(), Json::parse(GetParam().args));
    if (*GetParam().error) {
        // Ends the test when decoding succeeded, so the next line does not ask a good result for
        // its error.
        ASSERT_FALSE(decoded.ok()) << GetParam().args;
        EXPECT_EQ(decoded.error(), GetParam().error);
    } else {
        // The streamed text is evaluated only if the check fails, so error() is not called on a
        // good result.
        EXPECT_TRUE(decoded.ok()) << GetParam().args << ": " << decoded.error();
    }
}

// Each refused case has a single faulty argument, so its text does not depend on the order in
// which keys are checked. 18446744073709551615 is 2^64 - 1, the largest u64; -1 is refused as an
// invalid value, but 1.5 as an invalid type. A header of three items fails on its length, while
// ["a",1] has the right length and fails on its second item. Null is accepted for the optional
// `body` and `directory`.
INSTANTIATE_TEST_SUITE_P(
    Bridge, DecodingKinds,
    ::testing::Values(
        KindCase{R"({"rid":0,"headers":[]})", ""},
        KindCase{R"({"rid":18446744073709551615,"headers":[["a","b"]],"body":null,"directory":null})", ""},
        KindCase{R"({"headers":[]})", "invalid args `rid` for command `kinds`: command kinds missing required key rid"},
        KindCase{R"({"rid":"7","headers":[]})",
                 "invalid args `rid` for command `kinds`: invalid type: string \"7\", expected u64"},
        KindCase{R"({"rid":-1,"headers":[]})",
                 "invalid args `rid` for command `kinds`: invalid value: integer `-1`, expected u64"},
        KindCase{R"({"rid":1.5,"headers":[]})",
                 "invalid args `rid` for command `kinds`: invalid type: floating point `1.5`, expected u64"},
        KindCase{R"({"rid":1})",
                 "invalid args `headers` for command `kinds`: command kinds missing required key headers"},
        KindCase{R"({"rid":1,"headers":{"a":"b"}})",
                 "invalid args `headers` for command `kinds`: invalid type: map, expected a sequence"},
        KindCase{R"({"rid":1,"headers":["a: b"]})",
                 "invalid args `headers` for command `kinds`: invalid type: string \"a: b\", expected a tuple of "
                 "size 2"},
        KindCase{R"({"rid":1,"headers":[["a","b","c"]]})",
                 "invalid args `headers` for command `kinds`: invalid length 3, expected a tuple of size 2"},
        KindCase{R"({"rid":1,"headers":[["a",1]]})",
                 "invalid args `headers` for command `kinds`: invalid type: integer `1`, expected a string"},
        KindCase{R"({"rid":1,"headers":[],"body":[1,2]})",
                 "invalid args `body` for command `kinds`: invalid type: sequence, expected a string"},
        KindCase{R"({"rid":1,"headers":[],"body":"a$b="})",
                 "invalid args `body` for command `kinds`: invalid value: a string that is not base64, expected "
                 "base64 bytes"},
        KindCase{R"({"rid":1,"headers":[],"directory":"yes"})",
                 "invalid args `directory` for command `kinds`: invalid type: string \"yes\", expected a boolean"},
        KindCase{R"({"rid":1,"headers":[],"tag":7})",
                 "invalid args `tag` for command `kinds`: invalid type: integer `7`, expected a string"},
        KindCase{R"({"rid":1,"headers":[],"remove":["mcp"]})",
                 "invalid args `remove` for command `kinds`: invalid type: string \"mcp\", expected a sequence"},
        KindCase{R"({"rid":1,"headers":[],"remove":[[]]})",
                 "invalid args `remove` for command `kinds`: invalid length 0, expected a non-empty key path"},
        KindCase{R"({"rid":1,"headers":[],"remove":[["mcp",2]]})",
                 "invalid args `remove` for command `kinds`: invalid type: integer `2`, expected a string"}));

// Plain TEST may reuse the fixture's name: the parameterised cases are registered under
// Bridge/DecodingKinds, so the two suites stay apart.
TEST(DecodingKinds, GivesTypedValuesAndDefaultsForAbsentOptionals) {
    auto full = decode_args(entry(), Json::parse(R"({"rid":42,"headers":[["Accept","*/*"],["X-A",""]],
                                                      "body":"aGkB","directory":true})"));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->id("rid"), 42u);
    EXPECT_EQ(full->headers("headers"), (HeaderList{{"Accept", "*/*"}, {"X-A", ""}}));
    // "aGkB" is four base64 characters, 24 bits, giving the three bytes 0x68, 0x69 and 0x01: "hi"
    // and a control byte that must come through unchanged.
    EXPECT_EQ(full->bytes("body"), std::optional<std::string>("hi\x01"));
    EXPECT_TRUE(full->flag("directory"));
    EXPECT_EQ(full->maybe_str("tag"), std::nullopt);
    auto tagged = decode_args(entry(), Json::parse(R"({"rid":1,"headers":[],"tag":"cmd-1"})"));
    ASSERT_TRUE(tagged.ok()) << tagged.error();
    EXPECT_EQ(tagged->maybe_str("tag"), std::optional<std::string>("cmd-1"));
    // An absent list of key paths reads as an empty list, unlike an absent string or body, which
    // reads as nullopt.
    EXPECT_EQ(full->key_paths("remove"), KeyPaths{});

    // An empty body is a body; a missing one is none.
    auto empty = decode_args(entry(), Json::parse(R"({"rid":1,"headers":[],"body":""})"));
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(empty->bytes("body"), std::optional<std::string>(""));
    auto bare = decode_args(entry(), Json::parse(R"({"rid":1,"headers":[]})"));
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_EQ(bare->bytes("body"), std::nullopt);
    // An absent flag reads as false, so a caller cannot tell it from an explicit false through
    // flag().
    EXPECT_FALSE(bare->flag("directory"));

    // A path is a list of segments, so "a b" stays one segment despite its space. A path of one
    // segment is accepted, whereas the empty path in the cases above is refused.
    auto paths = decode_args(entry(), Json::parse(R"({"rid":1,"headers":[],"remove":[["mcp","a b"],["plugin"]]})"));
    ASSERT_TRUE(paths.ok()) << paths.error();
    EXPECT_EQ(paths->key_paths("remove"), (KeyPaths{{"mcp", "a b"}, {"plugin"}}));
}

}  // namespace
}  // namespace corvane::bridge
