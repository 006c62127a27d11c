#pragma once
// Before a command: where the hidden folders are now.
#include <string>
#include <vector>

#include "lib/core/result.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"

namespace corvane::tool_shell {

struct HiddenPlaces {
    std::vector<std::string> hide;   ///< every folder to hide
    std::vector<std::string> moved;  ///< a line for each recorded folder found elsewhere
};

/// The folders to hide: each one the host recorded, found by what it is (still in its place, or
/// moved within its folder, or below a parent moved within its own) and its path as well; the
/// others by their path. An error, for the line under the command, when a recorded folder is
/// neither in its place nor found.
Result<HiddenPlaces> locate_hidden(const sandbox::ToolShellSettings& settings);

}  // namespace corvane::tool_shell
