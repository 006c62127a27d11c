#pragma once
// The body of read_text_file.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// One text file for the preview: one in `workspace` (its real target too), or one the user picked.
Result<Json> read_text_file(HostContext& ctx, const std::string& workspace, const std::string& path);

}  // namespace corvane::workspace
