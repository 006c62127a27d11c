#pragma once
// Vault values at rest: each is sealed with an AEAD cipher (XChaCha20-Poly1305) under a key kept
// in the credential store, and bound to its account so values cannot be swapped between accounts.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::secrets {

/// A 256-bit key, wiped from memory when destroyed.
class VaultKey {
public:
    static constexpr std::size_t kSize = 32;
    static VaultKey generate();
    /// nullopt unless `text` is the encoding made by `to_text`.
    static std::optional<VaultKey> from_text(std::string_view text);

    VaultKey(const VaultKey& other) = default;
    VaultKey& operator=(const VaultKey& other) = default;
    ~VaultKey();

    std::string to_text() const;
    const unsigned char* data() const { return bytes_.data(); }

private:
    VaultKey() = default;
    std::array<unsigned char, kSize> bytes_{};
};

/// Whether a stored value was written by `seal_value` (anything else is an older clear value).
bool is_sealed(std::string_view stored);

/// The stored form of `clear`.
std::string seal_value(const VaultKey& key, std::string_view account, std::string_view clear);

/// The clear text of a sealed value; nullopt when it is damaged, of another account or key.
std::optional<std::string> open_value(const VaultKey& key, std::string_view account, std::string_view stored);

}  // namespace corvane::secrets
