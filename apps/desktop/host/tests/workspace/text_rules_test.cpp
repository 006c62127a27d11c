#include "lib/workspace/text_rules.hpp"

#include <gtest/gtest.h>

#include "lib/workspace/file_reading.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct DecodeCase {
    std::string bytes;
    std::string text;
};

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidRunOnce) {
    const DecodeCase cases[] = {
        {"plain \xE4\xB8\xAD\xF0\x9F\x98\x80", "plain \xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"\xFF\n", R + "\n"},
        {"\xE4\xB8\n", R + "\n"},             // a cut-off character, then the line feed survives
        {"\xC0\xAF", R + R},                  // overlong lead bytes are never valid
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x98", R},                  // truncated at the end
        {"a\x80"
         "b",
         "a" + R + "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.bytes;
}

TEST(TrimWhitespace, RemovesUnicodeBlanksOnly) {
    EXPECT_EQ(trim_whitespace("\xE3\x80\x80 \t name \xC2\xA0\n"), "name");
    EXPECT_EQ(trim_whitespace("  中 文  "), "中 文");
    EXPECT_EQ(trim_whitespace(" \r\n"), "");
}

TEST(SplitLines, FollowsTheLineRule) {
    using L = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), L{});
    EXPECT_EQ(split_lines("\n"), L{""});
    EXPECT_EQ(split_lines("a\r\nb"), (L{"a", "b"}));
    EXPECT_EQ(split_lines("a\n\nb\n"), (L{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\rb\r"), L{"a\rb\r"});  // a lone carriage return ends nothing
}

TEST(CountFileLines, StreamsAcrossChunkBoundariesWithTheSameCounts) {
    testing::TempFolder dir;
    // Line feeds right at and around the 64 KiB read size, and no final line feed.
    std::string text(65535, 'x');
    text += "\n";
    text += std::string(65536, 'y') + "\n\nlast";
    testing::write_file(dir / "big", text);
    EXPECT_EQ(count_file_lines(dir / "big"), static_cast<std::int64_t>(split_lines(text).size()));
    EXPECT_EQ(count_file_lines(dir / "big"), 4);
    EXPECT_EQ(count_file_lines(dir.path()), std::nullopt);
    EXPECT_EQ(count_file_lines(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace corvane::workspace
