/*
 * Gathers declarations of command bodies that take the host context plus plain strings and give
 * back JSON or an error. The vault and keychain trios repeat those of vault_commands.hpp and
 * keychain_commands.hpp in the same namespace, so a parameter changed in one header alone would
 * declare a second overload instead of changing the first.
 */
#pragma once
// Bodies of the vault, credential-store, browser sign-in and QR commands.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::secrets {

Result<Json> vault_get(HostContext& ctx, const std::string& account);
Result<Json> vault_set(HostContext& ctx, const std::string& account, const std::string& value);
Result<Json> vault_delete(HostContext& ctx, const std::string& account);
Result<Json> keychain_get(HostContext& ctx, const std::string& service, const std::string& account);
Result<Json> keychain_set(HostContext& ctx, const std::string& service, const std::string& account,
                          const std::string& value);
Result<Json> keychain_delete(HostContext& ctx, const std::string& service, const std::string& account);
Result<Json> google_login(HostContext& ctx, const std::string& api_base);
Result<Json> alipay_login(HostContext& ctx, const std::string& api_base);
Result<Json> qr_svg(HostContext& ctx, const std::string& data);

}  // namespace corvane::secrets
