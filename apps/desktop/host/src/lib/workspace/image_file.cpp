// read_image_file: the bytes of an image dropped on the window, for the composer's thumbnails.
#include "lib/workspace/image_file.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/base64.hpp"
#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "platform/os_error.hpp"

namespace corvane::workspace {
namespace fs = std::filesystem;

// The type comes from the leading bytes, not from the file's name; a head too short for a
// signature simply does not match it.
std::optional<std::string> image_type_of(std::string_view head) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (head.starts_with(kPng)) return "image/png";
    if (head.starts_with("\xff\xd8\xff")) return "image/jpeg";
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return "image/gif";
    // RIFF is a container that other formats such as WAV share, so the tag at bytes 8 to 11
    // decides.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";
    return std::nullopt;
}

Result<Json> read_image_file(HostContext&, const std::string& path) {
    const fs::path place = utf8_path(path);
    // A relative path would depend on the host's current folder.
    if (!place.is_absolute()) return fail("无法读取图片：路径不完整");
    // The file itself, not what a link names: a link could point the page anywhere.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(place, error);
    if (error) return fail("无法读取图片：" + platform::describe_error(error));
    if (fs::is_symlink(status)) return fail("无法读取图片：这是一个链接");
    if (!fs::is_regular_file(status)) return fail("无法读取图片：不是普通文件");
    auto read = read_file_head(path, kImageSizeLimit);
    if (!read) return fail("无法读取图片：" + read.error());
    const FileHead& head = *read;
    // A file of exactly kImageSizeLimit bytes passes, as `truncated` is set only when more follow.
    if (head.truncated) return fail("每张图片不能超过 10 MB");
    const auto mime = image_type_of(head.bytes);
    if (!mime) return fail("只能添加 PNG、JPEG、GIF 或 WebP 图片");
    // `size` counts the raw bytes; the base64 text is longer, four characters for every three
    // bytes.
    return Json{{"mime", *mime}, {"size", head.bytes.size()}, {"data", base64_encode(head.bytes)}};
}

}  // namespace corvane::workspace
