// workspace_paths and workspace_path_info: every file and folder of a workspace for the composer's
// finder, and what a mention of one of them can carry.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/skipped_names.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/mention_paths.hpp"
#include "platform/os_error.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

// Bytes read to tell a binary file from a text file, as the preview does.
constexpr std::size_t kBinaryProbe = 8000;

bool has_skipped_segment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (is_skipped_name(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// Tracked files whatever their names (the user chose to commit them), and untracked files git does
// not ignore, without dependency folders that nobody thought to ignore. Nothing when git cannot
// list the workspace: it is then walked.
std::optional<std::vector<std::string>> git_files(const std::string& folder) {
    auto repository = find_repository(folder);
    if (!repository || !*repository) return std::nullopt;
    // Paths come relative to the folder git runs in: the workspace.
    auto tracked = run_git(**repository, {"ls-files", "-z", "--cached", "--deduplicate", "--", "."});
    if (!tracked) return std::nullopt;
    auto untracked = run_git(**repository, {"ls-files", "-z", "--others", "--exclude-standard", "--", "."});
    if (!untracked) return std::nullopt;
    std::vector<std::string> files;
    for (const auto* listing : {&*tracked, &*untracked}) {
        const bool filter = listing == &*untracked;
        std::size_t start = 0;
        while (start < listing->size()) {
            std::size_t end = listing->find('\0', start);
            if (end == std::string::npos) end = listing->size();
            std::string_view path(listing->data() + start, end - start);
            if (!path.empty() && !(filter && has_skipped_segment(path))) files.emplace_back(path);
            start = end + 1;
        }
    }
    return files;
}

// Links are listed, not followed: a link to a folder above would walk forever.
void walk(const fs::path& folder, const std::string& relative, std::size_t cap, std::vector<std::string>& found) {
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error || found.size() > cap) break;
        std::string name = it->path().filename().string();
        if (is_skipped_name(name)) continue;
        std::string child = relative;
        if (!child.empty()) child += "/";
        child += name;
        std::error_code kind_error;
        if (it->is_directory(kind_error) && !it->is_symlink(kind_error)) {
            walk(it->path(), child, cap, found);
        } else {
            found.push_back(decode_utf8_lossy(child));
        }
    }
}

}  // namespace

Result<Json> workspace_paths(HostContext&, const std::string& path) {
    std::error_code error;
    if (!fs::is_directory(utf8_path(path), error)) return fail("工作区不存在");
    std::vector<std::string> files;
    if (auto listed = git_files(path)) {
        files = std::move(*listed);
    } else {
        walk(utf8_path(path), "", kMaxMentionPaths, files);
    }
    std::sort(files.begin(), files.end());
    const bool truncated = files.size() > kMaxMentionPaths;
    if (truncated) files.resize(kMaxMentionPaths);
    std::set<std::string> folders;
    for (const auto& file : files) {
        for (std::size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
            folders.insert(file.substr(0, slash));
        }
    }
    return Json{{"files", files},
                {"folders", std::vector<std::string>(folders.begin(), folders.end())},
                {"truncated", truncated}};
}

Result<Json> workspace_path_info(HostContext&, const std::string& workspace, const std::string& file) {
    const std::string path = join_path(workspace, file);
    if (!resolves_inside(utf8_path(path), utf8_path(workspace))) return fail("无法读取文件：文件不在工作区内");
    std::error_code error;
    fs::file_status status = fs::status(utf8_path(path), error);
    if (error) return fail("无法读取文件：" + platform::describe_error(error));
    if (fs::is_directory(status)) return Json{{"folder", true}, {"size", 0}, {"binary", false}};
    std::uintmax_t size = fs::file_size(utf8_path(path), error);
    if (error) return fail("无法读取文件：" + platform::describe_error(error));
    auto head = read_file_head(path, kBinaryProbe);
    if (!head) return fail("无法读取文件：" + head.error());
    return Json{{"folder", false}, {"size", size}, {"binary", looks_binary(head->bytes)}};
}

}  // namespace corvane::workspace
