#pragma once
// Reads the lines of "git status --porcelain".
#include <string>
#include <vector>

namespace corvane::workspace {

struct StatusEntry {
    std::string status;  ///< the two-letter code without blanks: "M", "MM", "R", "??"
    std::string path;    ///< the real path (git's quoting undone); the new path of a rename
    bool untracked() const { return status == "??"; }
};

std::vector<StatusEntry> parse_status(const std::string& porcelain);

}  // namespace corvane::workspace
