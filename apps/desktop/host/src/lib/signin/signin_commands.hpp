#pragma once
// Bodies of the browser sign-in commands.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::signin {

/// Browser sign-in; `api_base` must be the configured service origin (trailing "/" aside).
Result<Json> google_login(HostContext& ctx, const std::string& api_base);
Result<Json> alipay_login(HostContext& ctx, const std::string& api_base);

}  // namespace corvane::signin
