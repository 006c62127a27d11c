/*
 * Checks the trimming and line-splitting rules on short strings, then holds the streaming line
 * counter to the same line rule on a file longer than one read.
 */
#include "lib/workspace/text_rules.hpp"

#include <gtest/gtest.h>

#include "lib/workspace/file_reading.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

TEST(TrimWhitespace, RemovesUnicodeBlanksOnly) {
    // U+3000 and U+00A0 take several bytes in UTF-8, so trimming ASCII blanks alone would leave
    // them.
    EXPECT_EQ(trim_whitespace("\xE3\x80\x80 \t name \xC2\xA0\n"), "name");
    EXPECT_EQ(trim_whitespace("  中 文  "), "中 文");
    EXPECT_EQ(trim_whitespace(" \r\n"), "");
}

TEST(SplitLines, FollowsTheLineRule) {
    using L = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), L{});
    EXPECT_EQ(split_lines("\n"), L{""});
    EXPECT_EQ(split_lines("a\r\nb"), (L{"a", "b"}));
    // The final line feed ends "b" and starts no further line.
    EXPECT_EQ(split_lines("a\n\nb\n"), (L{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\rb\r"), L{"a\rb\r"});  // a lone carriage return ends nothing
}

TEST(CountFileLines, StreamsAcrossChunkBoundariesWithTheSameCounts) {
    testing::TempFolder dir;
    // Line feeds right at and around the 64 KiB read size, and no final line feed.
    std::string text(65535, 'x');
    text += "\n";
    // The x line and its feed fill the first 65536 bytes, the y's the next, so their feed opens
    // the third read.
    text += std::string(65536, 'y') + "\n\nlast";
    testing::write_file(dir / "big", text);
    EXPECT_EQ(count_file_lines(dir / "big"), (FileLines{static_cast<std::int64_t>(split_lines(text).size()), false}));
    EXPECT_EQ(count_file_lines(dir / "big"), (FileLines{4, false}));
    EXPECT_EQ(count_file_lines(dir.path()), std::nullopt);
    EXPECT_EQ(count_file_lines(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace corvane::workspace
