/*
 * Checks read_text_file: which sizes and contents it accepts, how it turns bytes into text, and
 * how it words a failed read. A table of generated files covers the limits, and one further test
 * covers invalid UTF-8, a missing file and a folder.
 */
#include <gtest/gtest.h>

#include "lib/workspace/workspace_commands.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

// A `zero_at` of npos means no zero byte is placed, and a null `error` means the text must come
// back.
struct PreviewCase {
    const char* name;
    std::size_t size;
    std::size_t zero_at;
    const char* error;
};

class PreviewBounds : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewBounds, AppliesTheSizeAndBinaryLimits) {
    TempFolder dir;
    TestHost host(dir.path());
    std::string bytes(GetParam().size, 'x');
    if (GetParam().zero_at != std::string::npos) bytes[GetParam().zero_at] = '\0';
    write_file(dir / "f", bytes);
    auto text = read_text_file(host.ctx, dir / "f");
    if (GetParam().error) {
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error(), GetParam().error);
    } else {
        ASSERT_TRUE(text.ok()) << text.error();
        // The filler letters and the zero byte are one byte each in UTF-8, so an equal size shows
        // that nothing was cut, even after a zero at index 8000.
        EXPECT_EQ(text->get<std::string>().size(), GetParam().size);
    }
}

// The limit is inclusive: 2 * 1024 * 1024 = 2097152 bytes are read, one more is refused.
INSTANTIATE_TEST_SUITE_P(Preview, PreviewBounds,
                         ::testing::Values(PreviewCase{"ExactlyTwoMiB", 2097152, std::string::npos, nullptr},
                                           PreviewCase{"OneByteMore", 2097153, std::string::npos,
                                                       "文件过大（超过 2 MB）"},
                                           PreviewCase{"ZeroAt7999", 9000, 7999, "二进制文件无法预览"},
                                           PreviewCase{"ZeroAt8000", 9000, 8000, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTextFile, ReplacesInvalidUtf8AndNamesReadFailures) {
    TempFolder dir;
    TestHost host(dir.path());
    // The first three high bytes form one valid character and stay. 0xFF can never occur in UTF-8,
    // and 0xC3 needs a continuation byte but meets "(", so each becomes one U+FFFD while "(" and
    // the CRLF survive.
    write_file(dir / "mixed.txt", "ok \xE4\xB8\xAD \xFF\xC3(\r\n");
    EXPECT_EQ(read_text_file(host.ctx, dir / "mixed.txt")->get<std::string>(),
              "ok \xE4\xB8\xAD \xEF\xBF\xBD\xEF\xBF\xBD(\r\n");

    auto missing = read_text_file(host.ctx, dir / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "无法读取文件：No such file or directory (os error 2)");
    auto folder = read_text_file(host.ctx, dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "无法读取文件：Is a directory (os error 21)");
}

}  // namespace
}  // namespace corvane::workspace
