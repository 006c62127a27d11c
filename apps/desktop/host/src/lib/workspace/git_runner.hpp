#pragma once
// Runs "git -C <folder> ..." and waits for it; no time-out.
#include <optional>
#include <string>
#include <vector>

#include "lib/core/result.hpp"

namespace corvane::workspace {

struct GitRun {
    int code = 0;
    std::string out;  ///< standard output, decoded (U+FFFD for invalid bytes)
    std::string err;  ///< standard error, decoded
};

/// The git every run starts, found once. Tests may point it elsewhere before any git runs.
std::string& git_program();

/// Starts git and collects both streams; nothing when git cannot be started.
std::optional<GitRun> try_git(const std::string& folder, const std::vector<std::string>& args);

/// The runner: fails with "无法执行 git：" + the system text when git cannot start, with git's
/// trimmed standard error on a non-zero exit, and otherwise gives standard output untrimmed.
Result<std::string> run_git(const std::string& folder, const std::vector<std::string>& args);

}  // namespace corvane::workspace
