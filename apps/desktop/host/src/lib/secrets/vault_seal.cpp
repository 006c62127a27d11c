/*
 * Seals vault values as printable text and opens them again. seal_value encrypts under a VaultKey,
 * puts the random nonce in front and encodes the result in base64 behind a version prefix;
 * open_value undoes these steps in reverse. The account is authenticated but not stored, so the
 * caller must give the same account both times. Keys travel to and from the credential store
 * through to_text and from_text.
 */
#include "lib/secrets/vault_seal.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corvane::secrets {
namespace {

constexpr std::string_view kSealedPrefix = "sealed:v1:";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

void ensure_sodium() {
    // Safe to call from several threads and more than once.
    if (sodium_init() < 0) std::abort();
}

std::string to_base64(const unsigned char* bytes, std::size_t size) {
    // The reported length includes the terminating NUL: 32 key bytes need 45 characters here and
    // leave 44.
    std::string text(sodium_base64_encoded_len(size, kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, kBase64);
    text.resize(text.size() - 1);  // the encoder's terminating NUL
    return text;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    // The size is an upper bound, rounded up so that short or empty text still has room: 44
    // characters reserve 36 bytes, of which 32 are used for a key.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    // No characters are ignored and no end pointer is passed, so trailing or stray characters make
    // decoding fail instead of being skipped.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr, kBase64) != 0)
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

}  // namespace

VaultKey VaultKey::generate() {
    ensure_sodium();
    VaultKey key;
    crypto_aead_xchacha20poly1305_ietf_keygen(key.bytes_.data());
    return key;
}

std::optional<VaultKey> VaultKey::from_text(std::string_view text) {
    ensure_sodium();
    auto bytes = from_base64(text);
    // The length check must come before the copy, since bytes_ has exactly kSize places.
    if (!bytes || bytes->size() != kSize) return std::nullopt;
    VaultKey key;
    std::copy(bytes->begin(), bytes->end(), key.bytes_.begin());
    // The decoded bytes are a second copy of the key, which the destructor of VaultKey would not
    // reach.
    sodium_memzero(bytes->data(), bytes->size());
    return key;
}

// Each copy of a key owns its array and wipes it. sodium_memzero is used because a plain memset
// before destruction may be optimized away.
VaultKey::~VaultKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

std::string VaultKey::to_text() const { return to_base64(bytes_.data(), bytes_.size()); }

// Only the prefix is compared, so true does not promise that open_value will succeed. A text
// shorter than the prefix is simply unequal.
bool is_sealed(std::string_view stored) { return stored.substr(0, kSealedPrefix.size()) == kSealedPrefix; }

std::string seal_value(const VaultKey& key, std::string_view account, std::string_view clear) {
    static_assert(VaultKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    ensure_sodium();
    // nonce followed by ciphertext and tag; a random 192-bit nonce never repeats in practice.
    std::vector<unsigned char> sealed(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + clear.size() +
                                      crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long cipher_size = 0;
    // A 5-byte value gives 24 + 5 + 16 = 45 bytes, then 60 base64 characters, and 70 with the
    // prefix.
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                               &cipher_size, reinterpret_cast<const unsigned char*>(clear.data()),
                                               clear.size(), reinterpret_cast<const unsigned char*>(account.data()),
                                               account.size(), nullptr, nonce, key.data());
    return std::string(kSealedPrefix) + to_base64(sealed.data(), sealed.size());
}

std::optional<std::string> open_value(const VaultKey& key, std::string_view account, std::string_view stored) {
    if (!is_sealed(stored)) return std::nullopt;
    ensure_sodium();
    auto sealed = from_base64(stored.substr(kSealedPrefix.size()));
    constexpr std::size_t overhead =
        crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // Without this check the subtraction below would wrap around for input shorter than nonce and
    // tag. Exactly 40 bytes is valid and opens to an empty string.
    if (!sealed || sealed->size() < overhead) return std::nullopt;
    std::string clear(sealed->size() - overhead, '\0');
    unsigned long long clear_size = 0;
    // Decryption fails as a whole when the tag does not match, so a changed byte, another key and
    // another account all end in nullopt alike.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(clear.data()), &clear_size, nullptr,
                                                   sealed->data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                   sealed->size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                   reinterpret_cast<const unsigned char*>(account.data()),
                                                   account.size(), sealed->data(), key.data()) != 0)
        return std::nullopt;
    clear.resize(clear_size);
    return clear;
}

}  // namespace corvane::secrets
