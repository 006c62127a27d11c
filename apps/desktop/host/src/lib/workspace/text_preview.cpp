// read_text_file: one text file for the preview pane.
#include <cerrno>
#include <filesystem>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/text_preview.hpp"
#include "platform/os_error.hpp"

namespace corvane::workspace {
namespace {

constexpr std::uintmax_t kPreviewLimit = std::uintmax_t{2} * 1024 * 1024;

}  // namespace

Result<Json> read_text_file(HostContext& ctx, const std::string& workspace, const std::string& named) {
    namespace fs = std::filesystem;
    // The page names the file (a model's link among others): it must really lie in the workspace,
    // links followed, unless the user picked it in the file dialog.
    const std::string path = join_path(workspace, named);
    if (!resolves_inside(utf8_path(path), utf8_path(workspace)) && !ctx.picked_files->holds(path)) {
        return fail("无法读取文件：文件不在工作区内");
    }
    std::error_code error;
    fs::file_status status = fs::status(utf8_path(path), error);
    if (error) return fail("无法读取文件：" + platform::describe_error(error));
    // Said here: Windows refuses to open a folder as "Permission denied" instead.
    if (fs::is_directory(status)) return fail("无法读取文件：" + platform::describe_errno(EISDIR));
    if (fs::is_regular_file(status)) {
        std::uintmax_t size = fs::file_size(utf8_path(path), error);
        if (error) return fail("无法读取文件：" + platform::describe_error(error));
        if (size > kPreviewLimit) return fail("文件过大（超过 2 MB）");
    }
    // Bounded even if the file grew since it was measured.
    auto head = read_file_head(path, kPreviewLimit);
    if (!head) return fail("无法读取文件：" + head.error());
    if (head->truncated) return fail("文件过大（超过 2 MB）");
    if (looks_binary(head->bytes)) return fail("二进制文件无法预览");
    return Json(decode_utf8_lossy(head->bytes));
}

}  // namespace corvane::workspace
