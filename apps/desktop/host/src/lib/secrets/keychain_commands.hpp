/*
 * Declares reading, writing and removing one credential, addressed by service and account
 * together. The same three signatures stand in secrets_commands.hpp, so change both headers
 * together.
 */
#pragma once
// Bodies of the credential-store commands.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::secrets {

Result<Json> keychain_get(HostContext& ctx, const std::string& service, const std::string& account);
Result<Json> keychain_set(HostContext& ctx, const std::string& service, const std::string& account,
                          const std::string& value);
Result<Json> keychain_delete(HostContext& ctx, const std::string& service, const std::string& account);

}  // namespace corvane::secrets
