/*
 * Checks what the text preview returns for a file and when it refuses one. The parameterized cases
 * sit on either side of the size limit and of the range searched for a zero byte. The tests after
 * them cover the repair of invalid UTF-8, the wording of read failures, and which paths may be
 * read once links and ".." are resolved. Each test builds its own folder and host, so files
 * remembered as picked in one do not carry over to another.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/workspace/text_preview.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

// A zero_at of npos leaves the content without a zero byte, and a null error means the file must
// be readable.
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
    // Plain ASCII filler needs no UTF-8 repair, so the text that comes back must have exactly as
    // many bytes as the file.
    std::string bytes(GetParam().size, 'x');
    if (GetParam().zero_at != std::string::npos) bytes[GetParam().zero_at] = '\0';
    write_file(dir / "f", bytes);
    auto text = read_text_file(host.ctx, dir.path(), dir / "f");
    if (GetParam().error) {
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error(), GetParam().error);
    } else {
        ASSERT_TRUE(text.ok()) << text.error();
        EXPECT_EQ(text->get<std::string>().size(), GetParam().size);
    }
}

// Both limits are tested at their edge. 2097152 bytes (2 * 1024 * 1024) still pass and one more is
// refused. A zero byte at index 7999, the last of the first 8000 bytes, marks the file as binary,
// while one at index 8000 goes unnoticed.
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
    // E4 B8 AD is a valid character and stays. FF can never occur in UTF-8, and C3 needs a
    // continuation byte but is followed by "(", so each becomes one U+FFFD (EF BF BD). The "(" and
    // the CRLF survive.
    write_file(dir / "mixed.txt", "ok \xE4\xB8\xAD \xFF\xC3(\r\n");
    EXPECT_EQ(read_text_file(host.ctx, dir.path(), dir / "mixed.txt")->get<std::string>(),
              "ok \xE4\xB8\xAD \xEF\xBF\xBD\xEF\xBF\xBD(\r\n");

    auto missing = read_text_file(host.ctx, dir.path(), dir / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "无法读取文件：No such file or directory (os error 2)");
    auto folder = read_text_file(host.ctx, dir.path(), dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "无法读取文件：Is a directory (os error 21)");
}

// The page names the file to preview; what it reads must really lie in the workspace, unless the
// user picked that very file in the file dialog.
TEST(ReadTextFile, ReadsOnlyTheWorkspaceAndFilesTheUserPicked) {
    TempFolder dir;
    CORVANE_REQUIRE_SYMLINKS(dir.path());
    TestHost host(dir.path());
    namespace fs = std::filesystem;
    const std::string ws = dir / "ws";
    write_file(ws + "/in.txt", "in\n");
    write_file(dir / "secret.txt", "secret\n");
    write_file(dir / "picked.txt", "picked\n");
    write_file(dir / "other.txt", "other\n");
    // A relative link target is resolved from the folder holding the link, so this one names
    // ws/in.txt.
    fs::create_symlink("in.txt", ws + "/link-in");
    fs::create_symlink(dir / "secret.txt", ws + "/link-out");
    fs::create_symlink(dir.path(), ws + "/folder-out");
    fs::create_symlink(dir / "picked.txt", ws + "/link-to-picked");
    fs::create_symlink(dir / "picked.txt", dir / "picked-link");
    // Both picks must be remembered before picked-link is pointed elsewhere; the last row depends
    // on that order.
    host.ctx.picked_files->remember(dir / "picked.txt");
    host.ctx.picked_files->remember(dir / "picked-link");
    // Re-pointed after it was picked: the pick was of the file it named then.
    fs::remove(dir / "picked-link");
    fs::create_symlink(dir / "other.txt", dir / "picked-link");

    struct Row {
        std::string path;
        const char* text;  // nullptr: refused
    };
    // Relative paths start at the workspace. The place a path finally leads to decides:
    // link-to-picked lies in the workspace but is readable because its target was picked, while
    // picked-link now leads to other.txt, which nobody picked.
    for (const Row& row : {Row{ws + "/in.txt", "in\n"}, Row{"in.txt", "in\n"}, Row{ws + "/link-in", "in\n"},
                           Row{ws + "/link-out", nullptr}, Row{ws + "/folder-out/secret.txt", nullptr},
                           Row{ws + "/../secret.txt", nullptr}, Row{"../secret.txt", nullptr},
                           Row{dir / "secret.txt", nullptr}, Row{dir / "picked.txt", "picked\n"},
                           Row{ws + "/link-to-picked", "picked\n"}, Row{dir / "picked-link", nullptr}}) {
        auto text = read_text_file(host.ctx, ws, row.path);
        if (row.text) {
            ASSERT_TRUE(text.ok()) << row.path << ": " << text.error();
            EXPECT_EQ(text->get<std::string>(), row.text) << row.path;
        } else {
            ASSERT_FALSE(text.ok()) << row.path;
            // Each refused row gives the same message, whether the path is absolute, climbs with
            // ".." or goes through a link.
            EXPECT_EQ(text.error(), "无法读取文件：文件不在工作区内") << row.path;
        }
    }
}

}  // namespace
}  // namespace corvane::workspace
