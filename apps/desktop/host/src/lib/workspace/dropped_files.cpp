/*
 * Builds the JSON event that tells the page what was dropped, probing the paths on disk in the
 * order given. A path whose probe fails still gets an entry, so one unreadable file does not hide
 * the others.
 */
#include "lib/workspace/dropped_files.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/core/json.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/image_file.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace fs = std::filesystem;

namespace {

// As much as the binary rule looks at.
constexpr std::size_t kProbe = 8000;

Json describe(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(utf8_path(path), error);
    if (error) return {{"path", path}, {"unreadable", true}};
    if (fs::is_directory(status)) return {{"path", path}, {"folder", true}, {"size", 0}, {"binary", false}};
    const std::uintmax_t size = fs::file_size(utf8_path(path), error);
    auto head = read_file_head(path, kProbe);
    // The error here is file_size's, as read_file_head reports through its own result.
    if (error || !head) return {{"path", path}, {"unreadable", true}};
    Json file = {{"path", path}, {"folder", false}, {"size", size}, {"binary", looks_binary(head->bytes)}};
    // Only a file that is itself an image: read_image_file follows no link.
    const auto image = image_type_of(head->bytes);
    // symlink_status looks at the path itself, where status above followed links.
    if (image && fs::is_regular_file(fs::symlink_status(utf8_path(path), error))) file["image"] = *image;
    return file;
}

}  // namespace

std::string dropped_files_event(const std::vector<std::string>& paths) {
    Json files = Json::array();
    for (const auto& path : paths) files.push_back(describe(path));
    // A path may hold bytes that are not UTF-8, on which dump throws by default; replace writes
    // U+FFFD for them instead.
    return Json{{"event", "files-dropped"}, {"detail", {{"files", files}}}}.dump(-1, ' ', false,
                                                                                 Json::error_handler_t::replace);
}

}  // namespace corvane::workspace
