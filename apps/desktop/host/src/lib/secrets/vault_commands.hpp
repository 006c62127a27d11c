/*
 * Declares the vault's entry points, defined in vault_commands.cpp: reading an absent account
 * gives JSON null, while setting one without a key fails.
 */
#pragma once
// Bodies of the vault commands.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::secrets {

Result<Json> vault_get(HostContext& ctx, const std::string& account);
Result<Json> vault_set(HostContext& ctx, const std::string& account, const std::string& value);
Result<Json> vault_delete(HostContext& ctx, const std::string& account);

}  // namespace corvane::secrets
