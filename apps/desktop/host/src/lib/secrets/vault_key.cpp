#include "lib/secrets/vault_key.hpp"

#include <sodium.h>

#include "lib/core/app_identity.hpp"
#include "platform/credential_store.hpp"

namespace corvane::secrets {
namespace {

constexpr const char* kKeyService = kIdentifier;
constexpr const char* kKeyAccount = "vault-key";

}  // namespace

bool is_vault_key_entry(const std::string& service, const std::string& account) {
    return service == kKeyService && account == kKeyAccount;
}

Result<std::optional<VaultKey>> find_vault_key() {
    auto stored = platform::read_credential(kKeyService, kKeyAccount);
    if (!stored) return std::move(stored).take_error();
    if (!stored->has_value()) return std::optional<VaultKey>();
    auto key = VaultKey::from_text(**stored);
    sodium_memzero((*stored)->data(), (*stored)->size());
    return key;
}

Result<VaultKey> find_or_create_vault_key() {
    auto found = find_vault_key();
    if (!found) return std::move(found).take_error();
    if (*found) return **found;
    // The store answered without a key (or with one that is not a key): values sealed under a lost
    // key cannot be opened anyway, so a fresh one takes its place.
    VaultKey fresh = VaultKey::generate();
    std::string text = fresh.to_text();
    auto written = platform::write_credential(kKeyService, kKeyAccount, text);
    sodium_memzero(text.data(), text.size());
    if (!written) return std::move(written).take_error();
    return fresh;
}

}  // namespace corvane::secrets
