/*
 * Keeps users' provider keys, with the secret sealed in one column and a masked form beside it for
 * display. Records are read through a shared column list that leaves out the sealed key, so only
 * reveal() gets at the secret, by unsealing it. Revoking changes the status and keeps the row, so
 * list() and get() still return it.
 */
#include "store/provider_keys.hpp"

#include <nlohmann/json.hpp>

namespace vx {

namespace {

// read_key() reads these by position, so the order here and the column numbers there must change
// together.
constexpr const char* kColumns =
    "id, user_id, provider, label, base_url, masked, status, verify_state, verify_detail, models_json, created_at";

ProviderKeyRecord read_key(Statement& s) {
    ProviderKeyRecord r{s.text_at(0), s.int_at(1),  s.text_at(2), s.text_at(3), s.text_at(4), s.text_at(5),
                        s.text_at(6), s.text_at(7), s.text_at(8), {},           s.int_at(10)};
    // The last argument turns off parse exceptions. An empty or malformed text then gives a
    // discarded value, which is not an array, and the model list stays empty.
    auto models = nlohmann::json::parse(s.text_at(9), nullptr, false);
    if (models.is_array())
        for (const auto& m : models)
            if (m.is_string()) r.models.push_back(m.get<std::string>());
    return r;
}

}  // namespace

std::string mask_secret(std::string_view key) {
    // Lengths are in bytes. A 12-byte key shows its first 3; a 20-byte key shows its first 6 and
    // last 4. The number of dots is fixed and says nothing about the length.
    if (key.size() <= 12) return std::string(key.substr(0, 3)) + "••••";
    return std::string(key.substr(0, 6)) + "••••" + std::string(key.substr(key.size() - 4));
}

ProviderKeyRecord ProviderKeyStore::create(std::int64_t user_id, std::string_view provider, std::string_view label,
                                           std::string_view base_url, std::string_view key) {
    const std::string id = random_token("pk_", 8);
    auto guard = db_.lock();
    db_.prepare(
           "INSERT INTO provider_keys(id, user_id, provider, label, base_url, key_sealed, masked, status, "
           "verify_state, "
           "verify_detail, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 'active', 'unverified', '', ?8)")
        .bind(1, id)
        .bind(2, user_id)
        .bind(3, provider)
        .bind(4, label)
        .bind(5, base_url)
        .bind(6, box_.seal(key))
        .bind(7, mask_secret(key))
        .bind(8, clock_.now_ms())
        .run();
    // Reading the row back fills in the column defaults, such as the empty models_json. The lock
    // is still held, so no other user of this connection can change the row in between.
    auto s = db_.prepare(std::string("SELECT ") + kColumns + " FROM provider_keys WHERE id = ?1");
    s.bind(1, id);
    s.step();
    return read_key(s);
}

std::vector<ProviderKeyRecord> ProviderKeyStore::list(std::int64_t user_id) {
    auto guard = db_.lock();
    auto s = db_.prepare(std::string("SELECT ") + kColumns +
                         " FROM provider_keys WHERE user_id = ?1 ORDER BY created_at, id");
    s.bind(1, user_id);
    std::vector<ProviderKeyRecord> out;
    while (s.step()) out.push_back(read_key(s));
    return out;
}

std::optional<ProviderKeyRecord> ProviderKeyStore::get(std::int64_t user_id, std::string_view id) {
    auto guard = db_.lock();
    auto s = db_.prepare(std::string("SELECT ") + kColumns + " FROM provider_keys WHERE user_id = ?1 AND id = ?2");
    s.bind(1, user_id).bind(2, id);
    if (!s.step()) return std::nullopt;
    return read_key(s);
}

std::optional<std::string> ProviderKeyStore::reveal(std::int64_t user_id, std::string_view id) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT key_sealed FROM provider_keys WHERE user_id = ?1 AND id = ?2");
    s.bind(1, user_id).bind(2, id);
    if (!s.step()) return std::nullopt;
    return box_.unseal(s.text_at(0));
}

// Overwrites state, detail and models together, so a caller who wants to keep the earlier model
// ids must pass them again. An empty list is stored as an empty text, which read_key() turns back
// into an empty list.
void ProviderKeyStore::set_verification(std::string_view id, std::string_view state, std::string_view detail,
                                        const std::vector<std::string>& models) {
    auto guard = db_.lock();
    db_.prepare("UPDATE provider_keys SET verify_state = ?2, verify_detail = ?3, models_json = ?4 WHERE id = ?1")
        .bind(1, id)
        .bind(2, state)
        .bind(3, detail)
        .bind(4, models.empty() ? std::string() : nlohmann::json(models).dump())
        .run();
}

bool ProviderKeyStore::revoke(std::int64_t user_id, std::string_view id) {
    auto guard = db_.lock();
    db_.prepare("UPDATE provider_keys SET status = 'revoked' WHERE user_id = ?1 AND id = ?2")
        .bind(1, user_id)
        .bind(2, id)
        .run();
    // SQLite counts matched rows, not altered values, so revoking an already revoked key also
    // returns true. False means that this user has no such key.
    return db_.changes() == 1;
}

}  // namespace vx
