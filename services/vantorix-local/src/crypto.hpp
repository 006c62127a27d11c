#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

/// Must run once before any other function here.
bool crypto_init();

/// `prefix` followed by `bytes` random bytes in lowercase hex.
std::string random_token(std::string_view prefix, std::size_t bytes);
/// A uniformly drawn decimal code of `digits` digits.
std::string random_digits(int digits);
/// Keyed lookups store this digest, never the secret itself.
std::string secret_digest(std::string_view secret);

std::optional<std::string> hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);
/// How many times `verify_password` ran in this process; lets tests see that a path paid for a check.
std::uint64_t password_verifications();

/// Symmetric encryption of secrets at rest with a key kept in the data folder (mode 0600).
class SecretBox {
public:
    static std::optional<SecretBox> open_or_create(const std::filesystem::path& key_file, std::string* error);
    std::string seal(std::string_view plain) const;
    std::optional<std::string> unseal(std::string_view sealed) const;

private:
    std::string key_;
};

}  // namespace vx
