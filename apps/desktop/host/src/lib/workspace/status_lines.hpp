#pragma once
// Reads the records of "git status --porcelain -z".
#include <string>
#include <vector>

namespace corvane::workspace {

/// Whether a status code (as in StatusEntry) is that of a file git does not track.
inline bool is_untracked_status(const std::string& status) { return status == "??"; }

struct StatusEntry {
    std::string status;  ///< the two-letter code without blanks: "M", "MM", "R", "??"
    std::string path;    ///< the path as git names it from the top; the new path of a rename
    std::string from;    ///< the old path of a rename or copy, from the top; empty otherwise
    bool untracked() const { return is_untracked_status(status); }
};

std::vector<StatusEntry> parse_status(const std::string& porcelain);

}  // namespace corvane::workspace
