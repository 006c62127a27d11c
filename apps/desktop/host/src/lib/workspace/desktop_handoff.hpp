/*
 * Hands files, folders and web addresses to the desktop, replying with JSON null on success and an
 * error message when that fails.
 */
#pragma once
// Bodies of open_path, reveal_path and open_external.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

Result<Json> open_path(HostContext& ctx, const std::string& path);
Result<Json> reveal_path(HostContext& ctx, const std::string& path);
Result<Json> open_external(HostContext& ctx, const std::string& url);

}  // namespace corvane::workspace
