#include "lib/workspace/review.hpp"

#include <algorithm>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

// The workspace may sit below the repository's top (a folder of a larger repository, or a home
// folder that is itself one). Status is limited to the workspace, and since its porcelain form
// names paths from the top, they are made relative to the workspace, as every other command
// (counts, diffs, reads) takes them.
Result<std::vector<StatusEntry>> workspace_status(const PinnedRepository& folder) {
    std::string prefix;
    if (auto shown = run_git(folder, {"rev-parse", "--show-prefix"})) prefix = trim_whitespace(*shown);

    auto read = [&](bool every_untracked_file) -> Result<std::vector<StatusEntry>> {
        std::vector<std::string> args = {"status", "--porcelain", "-z"};
        if (every_untracked_file) args.emplace_back("--untracked-files=all");
        args.insert(args.end(), {"--", "."});
        CORVANE_TRY(std::string status, run_git(folder, args));
        std::vector<StatusEntry> inside;
        for (auto& entry : parse_status(status)) {
            // A rename whose new name lies outside the workspace is not the workspace's change.
            if (!entry.path.starts_with(prefix)) continue;
            entry.path.erase(0, prefix.size());
            inside.push_back(std::move(entry));
        }
        return inside;
    };
    CORVANE_TRY(std::vector<StatusEntry> entries, read(false));
    // A workspace that git does not track at all shows as one untracked folder: itself. Its
    // files are listed one by one instead, so each can be counted and diffed.
    bool whole_folder_untracked = !prefix.empty() && std::any_of(entries.begin(), entries.end(),
                                                                 [](const StatusEntry& e) { return e.path.empty(); });
    if (whole_folder_untracked) return read(true);
    return entries;
}

// The record of a workspace in `repository`, or of a plain folder without one.
Result<WorkspaceReview> list_changes(const std::optional<PinnedRepository>& repository) {
    WorkspaceReview review;
    if (!repository) return review;
    // git answers "false" (and exits 0) inside a git directory, where status cannot run; a missing
    // git is simply "not a repository".
    auto inside = try_git(*repository, {"rev-parse", "--is-inside-work-tree"});
    if (!inside || inside->code != 0 || trim_whitespace(inside->out) != "true") return review;
    review.is_git = true;

    if (auto branch = run_git(*repository, {"branch", "--show-current"})) review.branch = trim_whitespace(*branch);

    CORVANE_TRY(std::vector<StatusEntry> entries, workspace_status(*repository));
    for (auto& entry : entries) review.files.push_back(ChangedFile{std::move(entry.path), std::move(entry.status), {}});
    return review;
}

}  // namespace

Result<WorkspaceReview> list_workspace_changes(const std::string& folder) {
    CORVANE_TRY(auto repository, find_repository(folder));
    return list_changes(repository);
}

Result<WorkspaceReview> review_workspace(const std::string& folder, CountWay way) {
    CORVANE_TRY(auto repository, find_repository(folder));
    CORVANE_TRY(WorkspaceReview review, list_changes(repository));
    std::vector<std::string> tracked_paths;
    for (const auto& file : review.files) {
        if (!is_untracked_status(file.status)) tracked_paths.push_back(file.path);
    }
    std::vector<LineCounts> tracked_counts;
    if (review.is_git && way == CountWay::Batched) {
        tracked_counts = count_changes(*repository, tracked_paths);
    } else if (review.is_git) {
        for (const auto& path : tracked_paths) tracked_counts.push_back(count_changes_one_by_one(*repository, path));
    }

    std::size_t next_tracked = 0;
    for (auto& file : review.files) {
        if (is_untracked_status(file.status)) {
            // A link out of the workspace is listed, but what it points to is not read.
            const std::string full = join_path(folder, file.path);
            if (!resolves_inside(utf8_path(full), utf8_path(folder))) continue;
            auto lines = count_file_lines(full).value_or(FileLines{});
            file.counts.added = lines.lines;
            file.large = lines.large;
        } else {
            file.counts = tracked_counts[next_tracked++];
        }
    }
    review.counted = true;
    return review;
}

Json review_to_json(const WorkspaceReview& review) {
    Json files = Json::array();
    for (const auto& file : review.files) {
        Json entry = Json::object({{"path", file.path},
                                   {"status", file.status},
                                   {"added", file.counts.added},
                                   {"removed", file.counts.removed}});
        if (file.large) entry["large"] = true;
        files.push_back(std::move(entry));
    }
    return Json::object(
        {{"is_git", review.is_git}, {"branch", review.branch}, {"files", files}, {"counted", review.counted}});
}

Result<Json> workspace_review(HostContext&, const std::string& path, ReviewDepth depth) {
    auto review = depth == ReviewDepth::NamesOnly ? list_workspace_changes(path) : review_workspace(path);
    if (!review) return std::move(review).take_error();
    return review_to_json(*review);
}

}  // namespace corvane::workspace
