#pragma once
// The review record of a workspace: whether it is a repository, its branch, its changed files.
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"
#include "lib/workspace/change_counts.hpp"

namespace corvane::workspace {

struct ChangedFile {
    std::string path;
    std::string status;
    LineCounts counts;
    /// Too large to count its lines: the counts are zero.
    bool large = false;
    bool operator==(const ChangedFile&) const = default;
};

struct WorkspaceReview {
    bool is_git = false;
    std::string branch;
    std::vector<ChangedFile> files;
    /// Whether the files' line counts were found; without them the counts are zero.
    bool counted = false;
    bool operator==(const WorkspaceReview&) const = default;
};

/// How the counts of tracked files are found: a few whole-tree diffs, or the tries per file.
enum class CountWay { Batched, OneByOne };

Result<WorkspaceReview> review_workspace(const std::string& folder, CountWay way = CountWay::Batched);

/// The record without the line counts: the changed files' names and states only, in a fraction of
/// the time (counting reads every changed file), so a panel can list them while they are counted.
Result<WorkspaceReview> list_workspace_changes(const std::string& folder);

/// The record with its keys in the order the front end reads them.
Json review_to_json(const WorkspaceReview& review);

/// Names only: the changed files without their line counts, which take most of a review's time.
enum class ReviewDepth { Counted, NamesOnly };
/// The body of workspace_review.
Result<Json> workspace_review(HostContext& ctx, const std::string& path, ReviewDepth depth = ReviewDepth::Counted);

}  // namespace corvane::workspace
