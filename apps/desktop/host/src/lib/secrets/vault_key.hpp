#pragma once
// The vault's key lives in the credential store, never beside the file. When the store does not
// answer or is locked, no key can be had: the vault then writes nothing new and says so.
#include <optional>
#include <string>

#include "lib/core/result.hpp"
#include "lib/secrets/vault_seal.hpp"

namespace corvane::secrets {

/// True for the credential-store entry that holds the vault's key; the page's keychain commands
/// may neither read nor replace it.
bool is_vault_key_entry(const std::string& service, const std::string& account);

/// The stored key; nullopt when the store answers and holds none. Fails with the store's text when
/// it does not answer or is locked.
Result<std::optional<VaultKey>> find_vault_key();

/// The stored key, made and stored first when the store answers and holds none. A key that exists
/// but cannot be read (a locked store) is never replaced: that fails like a store that does not answer.
Result<VaultKey> find_or_create_vault_key();

}  // namespace corvane::secrets
