#pragma once
// Reads the records of "git status --porcelain -z".
#include <string>
#include <vector>

namespace corvane::workspace {

struct StatusEntry {
    std::string status;  ///< the two-letter code without blanks: "M", "MM", "R", "??"
    std::string path;    ///< the path as git names it from the top; the new path of a rename
    bool untracked() const { return status == "??"; }
};

std::vector<StatusEntry> parse_status(const std::string& porcelain);

}  // namespace corvane::workspace
