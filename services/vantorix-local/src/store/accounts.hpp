#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock.hpp"
#include "crypto.hpp"
#include "store/database.hpp"

namespace vx {

inline constexpr std::int64_t kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;
inline constexpr std::int64_t kCodeLifetimeMs = 10LL * 60 * 1000;
inline constexpr std::int64_t kTicketLifetimeMs = 5LL * 60 * 1000;
inline constexpr int kCodeAttempts = 5;
/// Wrong codes count against the address for this long from the first code sent, however many
/// codes are sent meanwhile.
inline constexpr std::int64_t kCodeTryWindowMs = kCodeLifetimeMs;

struct User {
    std::int64_t id = 0;
    std::string email;
    std::string name;
    std::string plan;
    std::int64_t created_at = 0;
};

enum class SessionState { ok, unknown, expired, revoked };
struct SessionCheck {
    SessionState state = SessionState::unknown;
    std::optional<User> user;
};

enum class CodeCheck { ok, wrong, expired, missing, exhausted };

/// Users, sign-in codes, session tokens, one-time tickets and gateway keys.
/// Secrets are stored as digests (or sealed when they must be shown again).
class AccountStore {
public:
    AccountStore(Database& db, const Clock& clock, const SecretBox& box) : db_(db), clock_(clock), box_(box) {}

    User find_or_create(std::string_view email);
    std::optional<User> find_by_email(std::string_view email);
    std::optional<User> find_by_id(std::int64_t id);

    User set_password(std::string_view email, std::string_view password_hash);
    /// Runs one Argon2 check whether or not the address has a password account.
    std::optional<User> check_password(std::string_view email, std::string_view password);

    /// Replaces the address's code; its wrong tries so far still count.
    void store_code(std::string_view email, std::string_view code);
    CodeCheck consume_code(std::string_view email, std::string_view code);
    /// Milliseconds until the address may have a code again after using up its tries; 0 when it may now.
    std::int64_t code_lockout_ms(std::string_view email);

    std::string open_session(std::int64_t user_id);
    SessionCheck check_session(std::string_view token);
    void revoke_session(std::string_view token);

    std::string issue_ticket(std::string_view provider, std::string_view email);
    /// The ticket's e-mail when it is valid for `provider`; a ticket works once.
    std::optional<std::string> redeem_ticket(std::string_view provider, std::string_view ticket);

    /// The user's gateway key, made on first request.
    std::string gateway_key(std::int64_t user_id);
    std::optional<User> user_by_gateway_key(std::string_view key);

private:
    std::optional<User> user_where(std::string_view column_sql, std::int64_t id, std::string_view text);

    Database& db_;
    const Clock& clock_;
    const SecretBox& box_;
};

/// Lower-cased, trimmed address when it looks like an e-mail address; empty otherwise.
std::string normalize_email(std::string_view raw);

}  // namespace vx
