#include "lib/workspace/review.hpp"

#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/workspace_commands.hpp"

namespace corvane::workspace {

Result<WorkspaceReview> review_workspace(const std::string& folder, CountWay way) {
    WorkspaceReview review;
    // Only the exit code matters: a missing git or a plain folder is simply "not a repository".
    auto inside = try_git(folder, {"rev-parse", "--is-inside-work-tree"});
    if (!inside || inside->code != 0) return review;
    review.is_git = true;

    if (auto branch = run_git(folder, {"branch", "--show-current"})) review.branch = trim_whitespace(*branch);

    auto status = run_git(folder, {"status", "--porcelain"});
    if (!status) return std::move(status).take_error();

    std::vector<StatusEntry> entries = parse_status(*status);
    std::vector<std::string> tracked_paths;
    for (const auto& entry : entries) {
        if (!entry.untracked()) tracked_paths.push_back(entry.path);
    }
    std::vector<LineCounts> tracked_counts;
    if (way == CountWay::Batched) {
        tracked_counts = count_changes(folder, tracked_paths);
    } else {
        for (const auto& path : tracked_paths) tracked_counts.push_back(count_changes_one_by_one(folder, path));
    }

    std::size_t next_tracked = 0;
    for (auto& entry : entries) {
        ChangedFile file{entry.path, entry.status, {}};
        if (entry.untracked()) {
            file.counts.added = count_file_lines(join_path(folder, entry.path)).value_or(0);
        } else {
            file.counts = tracked_counts[next_tracked++];
        }
        review.files.push_back(std::move(file));
    }
    return review;
}

Json review_to_json(const WorkspaceReview& review) {
    Json files = Json::array();
    for (const auto& file : review.files) {
        files.push_back(Json::object({{"path", file.path},
                                      {"status", file.status},
                                      {"added", file.counts.added},
                                      {"removed", file.counts.removed}}));
    }
    return Json::object({{"is_git", review.is_git}, {"branch", review.branch}, {"files", files}});
}

Result<Json> workspace_review(HostContext&, const std::string& path) {
    auto review = review_workspace(path);
    if (!review) return std::move(review).take_error();
    return review_to_json(*review);
}

}  // namespace corvane::workspace
