#include "lib/secrets/vault_key.hpp"

#include <sodium.h>

#include <atomic>
#include <iostream>

#include "lib/core/app_identity.hpp"
#include "platform/credential_store.hpp"

namespace corvane::secrets {
namespace {

constexpr const char* kKeyService = kIdentifier;
constexpr const char* kKeyAccount = "vault-key";

void note_store_unavailable(const std::string& reason) {
    static std::atomic<bool> noted{false};
    if (noted.exchange(true)) return;
    std::cerr << "corvane: the credential store did not answer (" << reason
              << "); vault values are kept unencrypted in vault.json, readable by this user only.\n";
}

// nullopt when the store failed (already noted); an empty inner optional when it holds no key.
std::optional<std::optional<VaultKey>> read_key() {
    auto stored = platform::read_credential(kKeyService, kKeyAccount);
    if (!stored) {
        note_store_unavailable(stored.error());
        return std::nullopt;
    }
    if (!stored->has_value()) return std::optional<VaultKey>();
    auto key = VaultKey::from_text(**stored);
    sodium_memzero((*stored)->data(), (*stored)->size());
    return key;
}

}  // namespace

std::optional<VaultKey> find_vault_key() {
    auto key = read_key();
    return key ? *key : std::nullopt;
}

std::optional<VaultKey> find_or_create_vault_key() {
    auto key = read_key();
    if (!key) return std::nullopt;
    if (*key) return *key;
    // A missing (or unreadable) key is replaced: values sealed under a lost key cannot be opened anyway.
    VaultKey fresh = VaultKey::generate();
    std::string text = fresh.to_text();
    auto written = platform::write_credential(kKeyService, kKeyAccount, text);
    sodium_memzero(text.data(), text.size());
    if (!written) {
        note_store_unavailable(written.error());
        return std::nullopt;
    }
    return fresh;
}

}  // namespace corvane::secrets
