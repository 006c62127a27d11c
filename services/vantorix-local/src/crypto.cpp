/*
 * Wraps libsodium for random tokens, digests, password hashes and authenticated encryption of
 * stored secrets. Binary results leave as hex or base64 text, so callers can keep them in ordinary
 * strings. A SecretBox gets its key once, from the key file or freshly generated, and then uses it
 * for both sealing and unsealing.
 */
#include "crypto.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

namespace vx {

namespace {

std::string to_hex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a terminating NUL, hence the extra byte that pop_back removes: 32
    // input bytes need 65 and return 64 characters.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

}  // namespace

bool crypto_init() { return sodium_init() >= 0; }

std::string random_token(std::string_view prefix, std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    return std::string(prefix) + to_hex(buf.data(), buf.size());
}

std::string random_digits(int digits) {
    std::string out;
    // randombytes_uniform avoids the bias of taking a random byte modulo 10. Leading zeros stay,
    // so the length is exact.
    for (int i = 0; i < digits; ++i) out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

std::string secret_digest(std::string_view secret) {
    unsigned char out[crypto_generichash_BYTES];
    // No key and no salt: equal secrets must give equal digests, or a lookup by digest would find
    // nothing.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr,
                       0);
    return to_hex(out, sizeof out);
}

std::optional<std::string> hash_password(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    // The output string carries its own salt and cost parameters, so nothing else has to be stored
    // for verification. A nonzero result, typically too little memory, becomes nullopt.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

namespace {
std::atomic<std::uint64_t> verifications{0};
}  // namespace

std::uint64_t password_verifications() { return verifications.load(); }

bool verify_password(std::string_view stored_hash, std::string_view password) {
    verifications.fetch_add(1);
    // libsodium reads the stored hash up to a NUL, which a string_view does not guarantee, so it
    // is copied first.
    std::string stored(stored_hash);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::optional<SecretBox> SecretBox::open_or_create(const std::filesystem::path& key_file, std::string* error) {
    SecretBox box;
    std::ifstream in(key_file, std::ios::binary);
    if (in) {
        box.key_.assign(std::istreambuf_iterator<char>(in), {});
        // A key of the wrong length is an error and is not replaced: a new key could not open
        // anything sealed under the old one.
        if (box.key_.size() != crypto_secretbox_KEYBYTES) {
            if (error) *error = "bad key file " + key_file.string();
            return std::nullopt;
        }
        return box;
    }
    // Also reached when the file exists but cannot be opened. O_EXCL then makes the create fail,
    // so an existing key is never overwritten, even if another process wrote it just now.
    box.key_.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(box.key_.data()));
    // Created 0600 from the start so the key is never readable by others, even briefly.
    const int fd = ::open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written =
        fd >= 0 && ::write(fd, box.key_.data(), box.key_.size()) == static_cast<ssize_t>(box.key_.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
        if (error) *error = "cannot write " + key_file.string();
        return std::nullopt;
    }
    return box;
}

std::string SecretBox::seal(std::string_view plain) const {
    // Layout is nonce, then MAC, then ciphertext. Ten plain bytes make 24 + 16 + 10 = 50 raw
    // bytes, or 68 base64 characters.
    std::string raw(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(raw.data());
    // A fresh nonce for each call; reusing one under the same key would break the encryption. It
    // is stored in front because unseal needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char*>(key_.data()));
    std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the trailing NUL, which is cut off here.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> SecretBox::unseal(std::string_view sealed) const {
    // Decoding base64 only shrinks the text, so the sealed size is room enough.
    std::string raw(sealed.size(), '\0');
    std::size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), sealed.data(), sealed.size(),
                          nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Keeps the subtraction below from wrapping around. Exactly 40 bytes is valid and yields an
    // empty plaintext.
    if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.data());
    std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Fails when the MAC does not match, so altered data or another key gives nullopt, not
    // garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   len - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key_.data())) != 0)
        return std::nullopt;
    return plain;
}

}  // namespace vx
