#include "lib/workspace/repository_search.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/core/environment.hpp"
#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

// The folder a ".git" file names ("gitdir: <path>", relative to the file's own folder).
std::optional<fs::path> linked_git_dir(const fs::path& file) {
    auto head = read_file_head(file.string(), 4096);
    if (!head || head->truncated) return std::nullopt;
    std::string_view text = trim_whitespace(head->bytes);
    constexpr std::string_view kKey = "gitdir:";
    if (!text.starts_with(kKey)) return std::nullopt;
    fs::path named = utf8_path(trim_whitespace(text.substr(kKey.size())));
    if (named.empty()) return std::nullopt;
    return named.is_absolute() ? named : file.parent_path() / named;
}

// What git takes for a git directory: a HEAD, and objects of its own or a common directory's.
bool looks_like_git_dir(const fs::path& dir) {
    std::error_code error;
    return fs::exists(dir / "HEAD", error) &&
           (fs::is_directory(dir / "objects", error) || fs::is_regular_file(dir / "commondir", error));
}

std::optional<fs::path> git_dir_of(const fs::path& folder) {
    std::error_code error;
    const fs::path dot_git = folder / ".git";
    const fs::file_status status = fs::status(dot_git, error);
    std::optional<fs::path> dir;
    if (fs::is_directory(status)) dir = dot_git;
    if (fs::is_regular_file(status)) dir = linked_git_dir(dot_git);
    if (!dir || !looks_like_git_dir(*dir)) return std::nullopt;
    return dir->lexically_normal();
}

// The user's GIT_CEILING_DIRECTORIES: folders the search never climbs into, as git's own.
std::vector<fs::path> ceilings() {
    // Windows paths hold ":" themselves; there, as for PATH, the list is split at ";".
    constexpr char kSeparator = fs::path::preferred_separator == '\\' ? ';' : ':';
    std::vector<fs::path> folders;
    const std::string listed = environment_text("GIT_CEILING_DIRECTORIES");
    std::string_view rest = listed;
    while (!rest.empty()) {
        const auto end = rest.find(kSeparator);
        std::error_code error;
        fs::path folder = fs::weakly_canonical(utf8_path(rest.substr(0, end)), error);
        if (!error && folder.is_absolute()) folders.push_back(std::move(folder));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return folders;
}

}  // namespace

Result<std::optional<PinnedRepository>> find_repository(const std::string& workspace) {
    std::error_code error;
    // The real folder, as git itself starts from the real current folder.
    const fs::path start = fs::canonical(utf8_path(workspace), error);
    if (error) return std::optional<PinnedRepository>();
    const std::vector<fs::path> stops = ceilings();
    for (fs::path folder = start;; folder = folder.parent_path()) {
        if (auto dir = git_dir_of(folder)) {
            // A folder inside the git directory itself is no work tree.
            if (resolves_inside(start, *dir)) return std::optional<PinnedRepository>();
            PinnedRepository repository{workspace, dir->string(), folder.string()};
            // Read only to refuse it: every run is pinned to the folder found here anyway.
            auto configured = try_git(repository, {"config", "--get", "core.worktree"});
            if (configured && configured->code == 0) {
                fs::path tree = utf8_path(trim_whitespace(configured->out));
                if (tree.is_relative()) tree = *dir / tree;
                if (!fs::equivalent(tree, folder, error)) {
                    return fail("拒绝读取此仓库：它的工作树被设在别处（" + tree.lexically_normal().string() + "）");
                }
            }
            return std::optional(std::move(repository));
        }
        const fs::path parent = folder.parent_path();
        if (!folder.has_relative_path() || std::find(stops.begin(), stops.end(), parent) != stops.end()) {
            return std::optional<PinnedRepository>();
        }
    }
}

}  // namespace corvane::workspace
