#pragma once
// Where the engine program is looked for: beside the executable, then in the source tree's
// "binaries" folder for runs from a build tree.
#include <optional>
#include <string>
#include <vector>

namespace corvane::engine {

/// The "binaries" folder of the host's source tree, fixed when the host is built.
std::string development_binaries_dir();

/// The paths to try, in order. An empty `executable_dir` leaves out the rows beside it.
std::vector<std::string> engine_candidates(const std::string& executable_dir, const std::string& binaries_dir);

/// The first candidate that is a regular file (symbolic links followed).
std::optional<std::string> first_regular_file(const std::vector<std::string>& candidates);

}  // namespace corvane::engine
