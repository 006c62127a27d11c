#pragma once
// workspace_revert_hunk: puts one hunk of a changed file back as it was.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// The patch git applies for `hunk` (one hunk: its "@@" header and its body lines) to `file`;
/// fails when `hunk` holds anything but one hunk, so the page can only ever name that file.
Result<std::string> single_hunk_patch(const std::string& file, const std::string& hunk);

/// Applies `hunk`, a hunk the page has already turned around, to `file` in the work tree, and to
/// the index as well where the index holds the change too (so a commit does not bring it back).
Result<Json> workspace_revert_hunk(HostContext& ctx, const std::string& path, const std::string& file,
                                   const std::string& hunk);

}  // namespace corvane::workspace
