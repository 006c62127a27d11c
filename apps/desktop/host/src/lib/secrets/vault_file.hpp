#pragma once
// The vault file "vault.json": one JSON object of account → stored text, rewritten whole,
// pretty-printed with keys in ascending byte order.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::secrets {

/// Where the vault lives; fails when the app data directory is unknown.
Result<std::string> vault_file_path(const HostContext& ctx);

/// The vault's members; an empty object when the file is missing, unreadable, malformed or not an
/// object (the bad file stays until the next save replaces it).
Json load_vault_file(const std::string& path);

/// Replaces the file with `members` (an object), readable by the user alone.
Result<void> save_vault_file(const std::string& path, const Json& members);

}  // namespace corvane::secrets
