/*
 * Stores accounts and the credentials that lead to them in SQL tables, with times taken from the
 * injected clock. Codes, session tokens, tickets and gateway keys are looked up or compared by
 * digest, so the raw value a client presents is hashed before it meets the database. Public
 * methods take the database lock themselves and share one unlocked helper for reading users.
 * Sign-in codes also carry a count of wrong tries that outlives a single code.
 */
#include "store/accounts.hpp"

#include <algorithm>
#include <cctype>

namespace vx {

std::string normalize_email(std::string_view raw) {
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.front()))) raw.remove_prefix(1);
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.back()))) raw.remove_suffix(1);
    if (raw.empty() || raw.size() > 254) return {};
    auto at = raw.find('@');
    // Requires exactly one @ with at least one character on each side; the domain is not examined
    // further.
    if (at == 0 || at == std::string_view::npos || at + 1 >= raw.size() ||
        raw.find('@', at + 1) != std::string_view::npos)
        return {};
    std::string out;
    for (unsigned char c : raw) {
        // Control characters, inner spaces, slashes, quotes and angle brackets refuse the whole
        // address instead of being stripped. Bytes above 0x7f pass.
        if (c <= ' ' || c == 0x7f || c == '/' || c == '\\' || c == '"' || c == '<' || c == '>') return {};
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

namespace {

// Reads by position, so it depends on the column order of the SELECT in user_where.
User read_user(Statement& s) { return User{s.int_at(0), s.text_at(1), s.text_at(2), s.text_at(3), s.int_at(4)}; }

std::string default_name(std::string_view email) { return std::string(email.substr(0, email.find('@'))); }

}  // namespace

// Takes no lock; each caller already holds it. `column_sql` is pasted into the statement, so it
// must be a fixed column name and never outside input. `id` is used for the "id" column and `text`
// for any other.
std::optional<User> AccountStore::user_where(std::string_view column_sql, std::int64_t id, std::string_view text) {
    auto s = db_.prepare(std::string("SELECT id, email, name, plan, created_at FROM users WHERE ") +
                         std::string(column_sql) + " = ?1");
    if (column_sql == "id")
        s.bind(1, id);
    else
        s.bind(1, text);
    if (!s.step()) return std::nullopt;
    return read_user(s);
}

std::optional<User> AccountStore::find_by_email(std::string_view email) {
    auto guard = db_.lock();
    return user_where("email", 0, email);
}

std::optional<User> AccountStore::find_by_id(std::int64_t id) {
    auto guard = db_.lock();
    return user_where("id", id, {});
}

User AccountStore::find_or_create(std::string_view email) {
    auto guard = db_.lock();
    // An existing row is left untouched, name and creation time included. The read that follows
    // therefore finds a user whether or not this inserted one.
    db_.prepare("INSERT OR IGNORE INTO users(email, name, created_at) VALUES(?1, ?2, ?3)")
        .bind(1, email)
        .bind(2, default_name(email))
        .bind(3, clock_.now_ms())
        .run();
    return *user_where("email", 0, email);
}

User AccountStore::set_password(std::string_view email, std::string_view password_hash) {
    auto guard = db_.lock();
    // For an existing address only the hash changes; a new one also gets the part before the @ as
    // its name.
    db_.prepare(
           "INSERT INTO users(email, name, password_hash, created_at) VALUES(?1, ?2, ?3, ?4) "
           "ON CONFLICT(email) DO UPDATE SET password_hash = excluded.password_hash")
        .bind(1, email)
        .bind(2, default_name(email))
        .bind(3, password_hash)
        .bind(4, clock_.now_ms())
        .run();
    return *user_where("email", 0, email);
}

// Works in three steps: read the hash under the lock, verify without it, then read the user under
// a fresh lock.
std::optional<User> AccountStore::check_password(std::string_view email, std::string_view password) {
    // Addresses without a password are checked against a hash of the same cost, so the reply
    // time does not tell which addresses have an account. Made on the first check of any address.
    static const std::string dummy_hash = hash_password(random_token("", 16)).value_or("");
    std::optional<std::string> hash;
    {
        auto guard = db_.lock();
        auto s = db_.prepare("SELECT password_hash FROM users WHERE email = ?1 AND password_hash IS NOT NULL");
        s.bind(1, email);
        if (s.step()) hash = s.text_at(0);
    }
    // Argon2id takes tens of milliseconds: verify outside the database lock.
    const bool matches = verify_password(hash ? *hash : dummy_hash, password);
    // A match against the dummy hash must not sign anyone in, so a stored hash is required as
    // well.
    if (!hash || !matches) return std::nullopt;
    return find_by_email(email);
}

// Say a first code is sent at minute 0, three wrong tries follow, and a resend comes at minute 4.
// The new code lasts until minute 14, but the count stays 3 and its window still ends at minute
// 10. A resend after minute 10 starts again at 0.
void AccountStore::store_code(std::string_view email, std::string_view code) {
    auto guard = db_.lock();
    // Both CASE expressions see the row as it was before the update, so they agree on whether the
    // old window is still open.
    const auto now = clock_.now_ms();
    // Within the try window a resend keeps the wrong tries; after it, they start again.
    db_.prepare(
           "INSERT INTO login_codes(email, code_hash, expires_at, attempts, tries_reset_at) VALUES(?1, ?2, ?3, 0, ?4) "
           "ON CONFLICT(email) DO UPDATE SET code_hash = excluded.code_hash, expires_at = excluded.expires_at, "
           "attempts = CASE WHEN tries_reset_at > ?5 THEN attempts ELSE 0 END, "
           "tries_reset_at = CASE WHEN tries_reset_at > ?5 THEN tries_reset_at ELSE excluded.tries_reset_at END")
        .bind(1, email)
        .bind(2, secret_digest(code))
        .bind(3, now + kCodeLifetimeMs)
        .bind(4, now + kCodeTryWindowMs)
        .bind(5, now)
        .run();
}

// A correct code deletes the row, tries included, so it works once. A wrong one is counted, and
// the try that reaches the limit answers `exhausted`.
CodeCheck AccountStore::consume_code(std::string_view email, std::string_view code) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT code_hash, expires_at, attempts, tries_reset_at FROM login_codes WHERE email = ?1");
    s.bind(1, email);
    if (!s.step()) return CodeCheck::missing;
    const std::string hash = s.text_at(0);
    const std::int64_t expires_at = s.int_at(1);
    const auto now = clock_.now_ms();
    const bool window_open = now < s.int_at(3);
    const std::int64_t attempts = window_open ? s.int_at(2) : 0;
    // A code from a resend can outlive the try window. A wrong try at that point counts as the
    // first of a new window starting now.
    const std::int64_t window_end = window_open ? s.int_at(3) : now + kCodeTryWindowMs;
    // A used-up or expired code is blanked, not deleted: the row keeps counting the tries.
    auto blank = [&] { db_.prepare("UPDATE login_codes SET code_hash = '' WHERE email = ?1").bind(1, email).run(); };
    // Tested before expiry, so a blanked code reports `missing` however old it is, and the empty
    // hash never reaches the comparison.
    if (hash.empty()) return CodeCheck::missing;
    if (now >= expires_at) {
        blank();
        return CodeCheck::expired;
    }
    if (hash == secret_digest(code)) {
        db_.prepare("DELETE FROM login_codes WHERE email = ?1").bind(1, email).run();
        return CodeCheck::ok;
    }
    // A six-digit code must not be guessable by trying them all.
    db_.prepare("UPDATE login_codes SET attempts = ?2, tries_reset_at = ?3 WHERE email = ?1")
        .bind(1, email)
        .bind(2, attempts + 1)
        .bind(3, window_end)
        .run();
    // `attempts` is the count before this try, so with a limit of 5 the fifth wrong code blanks
    // the hash. The stored count remains for code_lockout_ms to read.
    if (attempts + 1 >= kCodeAttempts) {
        blank();
        return CodeCheck::exhausted;
    }
    return CodeCheck::wrong;
}

// After the fifth wrong try with three minutes of the window left, this gives 180000. Once the
// window has passed it gives 0, although the old count is still in the row.
std::int64_t AccountStore::code_lockout_ms(std::string_view email) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT attempts, tries_reset_at FROM login_codes WHERE email = ?1");
    s.bind(1, email);
    if (!s.step() || s.int_at(0) < kCodeAttempts) return 0;
    return std::max<std::int64_t>(0, s.int_at(1) - clock_.now_ms());
}

// The return value is the one chance to get the raw token, because the table receives only its
// digest.
std::string AccountStore::open_session(std::int64_t user_id) {
    std::string token = random_token("vxs_", 32);
    auto guard = db_.lock();
    const auto now = clock_.now_ms();
    db_.prepare("INSERT INTO auth_sessions(token_hash, user_id, created_at, expires_at) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, secret_digest(token))
        .bind(2, user_id)
        .bind(3, now)
        .bind(4, now + kSessionLifetimeMs)
        .run();
    return token;
}

SessionCheck AccountStore::check_session(std::string_view token) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT user_id, expires_at, revoked FROM auth_sessions WHERE token_hash = ?1");
    s.bind(1, secret_digest(token));
    if (!s.step()) return {SessionState::unknown, std::nullopt};
    // Revocation is tested before expiry, so a session that is both reports `revoked`.
    if (s.int_at(2) != 0) return {SessionState::revoked, std::nullopt};
    if (clock_.now_ms() >= s.int_at(1)) return {SessionState::expired, std::nullopt};
    auto user = user_where("id", s.int_at(0), {});
    // A session whose user row is gone is treated like a token that was never issued.
    if (!user) return {SessionState::unknown, std::nullopt};
    return {SessionState::ok, user};
}

// Marks the row instead of deleting it, which lets check_session tell a revoked token from an
// unknown one. An unknown token changes nothing.
void AccountStore::revoke_session(std::string_view token) {
    auto guard = db_.lock();
    db_.prepare("UPDATE auth_sessions SET revoked = 1 WHERE token_hash = ?1").bind(1, secret_digest(token)).run();
}

// Binds the ticket to the provider and the e-mail; redeeming must name the same provider.
std::string AccountStore::issue_ticket(std::string_view provider, std::string_view email) {
    std::string ticket = random_token("tk_", 24);
    auto guard = db_.lock();
    db_.prepare("INSERT INTO tickets(ticket_hash, provider, email, expires_at) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, secret_digest(ticket))
        .bind(2, provider)
        .bind(3, email)
        .bind(4, clock_.now_ms() + kTicketLifetimeMs)
        .run();
    return ticket;
}

// The guard spans both the check and the marking as used. A refused attempt, for example with the
// wrong provider, leaves the ticket unspent.
std::optional<std::string> AccountStore::redeem_ticket(std::string_view provider, std::string_view ticket) {
    auto guard = db_.lock();
    const std::string digest = secret_digest(ticket);
    auto s = db_.prepare("SELECT provider, email, expires_at, used FROM tickets WHERE ticket_hash = ?1");
    s.bind(1, digest);
    if (!s.step()) return std::nullopt;
    if (s.text_at(0) != provider || s.int_at(3) != 0 || clock_.now_ms() >= s.int_at(2)) return std::nullopt;
    std::string email = s.text_at(1);
    db_.prepare("UPDATE tickets SET used = 1 WHERE ticket_hash = ?1").bind(1, digest).run();
    return email;
}

// The key is stored in two forms: the digest finds the user for a presented key, and the sealed
// copy lets the same key be shown again.
std::string AccountStore::gateway_key(std::int64_t user_id) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT key_sealed FROM gateway_keys WHERE user_id = ?1");
    s.bind(1, user_id);
    if (s.step()) {
        // When the stored copy does not unseal, a new key replaces the row, and the old key no
        // longer finds its user.
        if (auto key = box_.unseal(s.text_at(0))) return *key;
    }
    std::string key = random_token("vx-", 24);
    db_.prepare("INSERT OR REPLACE INTO gateway_keys(user_id, key_hash, key_sealed, created_at) VALUES(?1, ?2, ?3, ?4)")
        .bind(1, user_id)
        .bind(2, secret_digest(key))
        .bind(3, box_.seal(key))
        .bind(4, clock_.now_ms())
        .run();
    return key;
}

// Finds the owner through the digest alone, without unsealing anything.
std::optional<User> AccountStore::user_by_gateway_key(std::string_view key) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT user_id FROM gateway_keys WHERE key_hash = ?1");
    s.bind(1, secret_digest(key));
    if (!s.step()) return std::nullopt;
    return user_where("id", s.int_at(0), {});
}

}  // namespace vx
