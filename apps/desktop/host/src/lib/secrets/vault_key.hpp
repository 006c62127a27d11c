#pragma once
// The vault's key lives in the credential store, never beside the file. Without a store that
// answers, the vault keeps values in its owner-only file and says so on standard error once.
#include <optional>

#include "lib/secrets/vault_seal.hpp"

namespace corvane::secrets {

/// The stored key; nullopt when there is none or the store does not answer.
std::optional<VaultKey> find_vault_key();

/// The stored key, made and stored first when there is none; nullopt when the store does not answer.
std::optional<VaultKey> find_or_create_vault_key();

}  // namespace corvane::secrets
