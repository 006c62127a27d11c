#pragma once
// Added and removed line counts of tracked changed files, from "git diff --numstat".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/workspace/git_runner.hpp"

namespace corvane::workspace {

struct LineCounts {
    std::int64_t added = 0;
    std::int64_t removed = 0;
    bool operator==(const LineCounts&) const = default;
};

/// Reads the figures of one numstat line ("3\t1\tpath"); "-" (binary) and missing fields are 0.
LineCounts parse_numstat_fields(std::string_view line);

/// The reference way: for one file, "diff HEAD", then the work tree, then the index, each
/// limited to the file; the first try with output gives the figures. Up to three processes.
LineCounts count_changes_one_by_one(const PinnedRepository& repository, const std::string& path);

/// The same figures for many files from one whole-tree diff per try (usually just the first).
/// A path whose pathspec could match other changed files (wildcards, a folder of changed files)
/// runs its own try; a quoted path is skipped where no changed path could match it.
std::vector<LineCounts> count_changes(const PinnedRepository& repository, const std::vector<std::string>& paths);

}  // namespace corvane::workspace
