/*
 * Checks how JSON settings are formatted, parsed, written to disk and read back. Formatting and
 * parsing are tested on text alone, including a round trip through both; writing and reading use a
 * temporary folder for each test. Text that is not strict JSON and files that cannot be read give
 * an empty result, while a failed write returns the system's error text.
 */
#include "lib/engine/json_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/engine_test_support.hpp"
#include "platform/os_error.hpp"
#include "support/platform_expect.hpp"

namespace corvane::engine {
namespace {
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(JsonFile, FormatsWithSortedKeysTwoSpacesAndNoTrailingNewline) {
    // Keys in byte order: "$" < "Z" < "a" < "é" (0xC3 0xA9); non-ASCII stays UTF-8.
    Json value = Json::parse(R"({"é":"ü\"","a":{"z":[],"y":{}},"Z":[1,"x"],"$schema":"s"})");
    EXPECT_EQ(format_json(value),
              "{\n"
              "  \"$schema\": \"s\",\n"
              "  \"Z\": [\n    1,\n    \"x\"\n  ],\n"
              "  \"a\": {\n    \"y\": {},\n    \"z\": []\n  },\n"
              "  \"é\": \"ü\\\"\"\n"
              "}");
}

TEST(JsonFile, NumbersReadBackUnchanged) {
    // Includes the largest unsigned and the smallest signed 64-bit integer, and a number too long
    // for either, which is held as a floating-point value.
    const char* numbers[] = {"0.1",
                             "1.5",
                             "1.0",
                             "-0.0",
                             "1e300",
                             "2.5e-8",
                             "3.141592653589793",
                             "18446744073709551615",
                             "-9223372036854775808",
                             "123456789012345678901234"};
    for (const char* text : numbers) {
        Json original = Json::parse(text);
        auto again = parse_json_text(format_json(original));
        ASSERT_TRUE(again.has_value()) << text;
        EXPECT_EQ(*again, original) << text << " written as " << format_json(original);
        // Equality alone is not enough: 1.0 and 1 compare equal, so only the type shows that 1.0
        // was not written back as an integer.
        EXPECT_EQ(again->type(), original.type()) << text;
    }
}

TEST(JsonFile, OnlyStrictJsonParses) {
    struct Case {
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"{}", true},
        {" [] \n", true},
        {"null", true},
        {"{\"a\":\"中文\"}", true},
        {"\xEF\xBB\xBF{}", false},     // byte-order mark
        {"{\"a\":1} // note", false},  // line comment
        {"/* note */ {}", false},      // block comment
        {"{\"a\":\"\xFF\"}", false},   // invalid UTF-8
        {"{\"a\":\"\xC3\"}", false},   // truncated sequence
        {"{\"a\":1,}", false},         // trailing comma
        {"{\"a\":1} {}", false},       // two values
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_json_text(c.text).has_value(), c.parses) << c.text;
}

// A writer that renamed its new file over the link would leave a plain file there and the real one
// unchanged. The link must survive and the target take the new content with its old mode.
TEST(JsonFile, ReplacesTheTargetOfASymlinkAndKeepsItsMode) {
    TempFolder dir;
    CORVANE_REQUIRE_SYMLINKS(dir.str());
    write_file(dir / "real.json", "{\"old\":true}");
    ::chmod((dir / "real.json").c_str(), 0640);
    // The relative target is resolved from the link's own folder, not from the current directory.
    std::filesystem::create_symlink("real.json", dir / "link.json");

    ASSERT_TRUE(write_json_file(dir / "link.json", Json{{"new", 1}}).ok());

    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
    EXPECT_EQ(read_file(dir / "real.json"), "{\n  \"new\": 1\n}");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "real.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.str())) ++entries;
    // The two are real.json and link.json.
    EXPECT_EQ(entries, 2) << "no temporary file is left behind";
}

TEST(JsonFile, WriteFailureCarriesTheSystemsDescription) {
    TempFolder dir;
    write_file(dir / "file", "x");
    // "file" is a regular file, so nothing can be created below it.
    auto written = write_json_file(dir / "file/opencode.json", Json::object());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), platform::describe_os_error(corvane::testing::kBelowAFileError));
}

TEST(JsonFile, UnreadableFilesReadAsNothing) {
    TempFolder dir;
    EXPECT_FALSE(read_json_file(dir / "missing.json").has_value());
    EXPECT_FALSE(read_json_file(dir.str()).has_value());  // a folder
    write_file(dir / "ok.json", "{\"a\":[1,2]}");
    EXPECT_EQ(read_json_file(dir / "ok.json"), Json::parse("{\"a\":[1,2]}"));
}

}  // namespace
}  // namespace corvane::engine
