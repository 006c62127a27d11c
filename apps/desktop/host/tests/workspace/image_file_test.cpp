/*
 * Tests how an image is recognised and read for the page. image_type_of looks only at leading
 * bytes and is tested on plain strings; read_image_file is tested on real files and must return
 * the type, the size and the content in base64. The files that must be refused each break one
 * rule, so the expected error shows which check stopped them.
 */
#include "lib/workspace/image_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/core/base64.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

// Takes int because a value such as 0x89 does not fit a signed char, and a braced list would
// reject the narrowing.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(ImageFile, TheTypeIsTheBytesNotTheName) {
    struct Case {
        const char* name;
        std::string head;
        std::optional<std::string> type;
    };
    const std::string png = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    // The RIFF entries give their length explicitly, since the size field contains zero bytes.
    // WebP needs "WEBP" at offsets 8 to 11, so 11 bytes are one too few. nullopt means that the
    // content is not a supported image.
    const Case cases[] = {
        {"png", png + "rest", "image/png"},
        {"png cut short", png.substr(0, 7), std::nullopt},
        {"png with a text line end", bytes({0x89, 'P', 'N', 'G', '\n', '\n', 0x1a, '\n'}), std::nullopt},
        {"jpeg", bytes({0xff, 0xd8, 0xff, 0xe0}), "image/jpeg"},
        {"jpeg's first two bytes only", bytes({0xff, 0xd8}), std::nullopt},
        {"gif87a", "GIF87a...", "image/gif"},
        {"gif89a", "GIF89a...", "image/gif"},
        {"gif of another version", "GIF90a...", std::nullopt},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {"another riff (wav)", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
        {"riff too short", std::string("RIFF\x10\0\0\0WEB", 11), std::nullopt},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
        {"text", "hello", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(image_type_of(c.head), c.type) << c.name;
}

TEST(ImageFile, ReadsOneImageWholeAndRefusesTheRest) {
    TempFolder dir;
    TestHost host(dir.path());
    const std::string png = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13});
    write_file(dir / "shot.txt", png);  // the name says text, the bytes say PNG
    auto read = read_image_file(host.ctx, dir / "shot.txt");
    ASSERT_TRUE(read.ok()) << read.error();
    // size counts the 12 raw bytes, not the longer base64 text.
    EXPECT_EQ(*read, (Json{{"mime", "image/png"}, {"size", png.size()}, {"data", base64_encode(png)}}));

    write_file(dir / "notes.png", "not an image");
    // Both files start with a valid PNG signature, so only their size can decide. This one exceeds
    // the limit by the 12 bytes of png; the next subtracts them and lands exactly on it.
    write_file(dir / "huge.png", png + std::string(kImageSizeLimit, 'x'));
    write_file(dir / "limit.png", png + std::string(kImageSizeLimit - png.size(), 'x'));
    // The target is a readable image, so the refusal below is about the link itself.
    std::filesystem::create_symlink(dir / "shot.txt", dir / "link.png");
    std::filesystem::create_directory(dir / "folder.png");
    struct Case {
        std::string path;
        const char* error;
    };
    // The last path is refused for being relative, before it matters whether such a file exists.
    const Case refused[] = {
        {dir / "notes.png", "只能添加 PNG、JPEG、GIF 或 WebP 图片"},
        {dir / "huge.png", "每张图片不能超过 10 MB"},
        {dir / "link.png", "无法读取图片：这是一个链接"},
        {dir / "folder.png", "无法读取图片：不是普通文件"},
        {"shot.txt", "无法读取图片：路径不完整"},
    };
    for (const auto& c : refused) {
        auto result = read_image_file(host.ctx, c.path);
        ASSERT_FALSE(result.ok()) << c.path;
        EXPECT_EQ(result.error(), c.error) << c.path;
    }
    // Only the failure is checked here, not its text.
    EXPECT_FALSE(read_image_file(host.ctx, dir / "gone.png").ok());
    auto limit = read_image_file(host.ctx, dir / "limit.png");
    ASSERT_TRUE(limit.ok()) << limit.error();
    EXPECT_EQ((*limit)["size"], kImageSizeLimit);
}

}  // namespace
}  // namespace corvane::workspace
