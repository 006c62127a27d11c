/*
 * Tracks sign-in approvals as rows that move from waiting to approved or refused, and from
 * approved to consumed. Each move is a single UPDATE whose WHERE clause names the required old
 * status, so the row count tells the caller whether it made the move.
 */
#include "store/approvals.hpp"

#include "crypto.hpp"

namespace vx {

std::string ApprovalStore::create(std::string_view kind, std::int64_t lifetime_ms) {
    std::string state = random_token("", 16);
    auto guard = db_.lock();
    // One clock reading serves both columns, so the lifetime is exact: kQrLifetimeMs gives
    // expires_at = created_at + 180000.
    const auto now = clock_.now_ms();
    db_.prepare("INSERT INTO approvals(state, kind, status, created_at, expires_at) VALUES(?1, ?2, 'waiting', ?3, ?4)")
        .bind(1, state)
        .bind(2, kind)
        .bind(3, now)
        .bind(4, now + lifetime_ms)
        .run();
    return state;
}

std::optional<Approval> ApprovalStore::get(std::string_view state, std::string_view kind) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT status, email, error, expires_at FROM approvals WHERE state = ?1 AND kind = ?2");
    s.bind(1, state).bind(2, kind);
    if (!s.step()) return std::nullopt;
    Approval a{std::string(state), std::string(kind), s.text_at(0), s.text_at(1), s.text_at(2), s.int_at(3)};
    // Expiry is worked out on reading and not written back. It applies to waiting entries only,
    // and from the exact millisecond of expires_at, matching the strict comparison in decide().
    if (a.status == "waiting" && clock_.now_ms() >= a.expires_at) a.status = "expired";
    return a;
}

bool ApprovalStore::decide(std::string_view state, std::string_view kind, std::string_view email,
                           std::string_view error) {
    auto guard = db_.lock();
    auto s = db_.prepare(
        "UPDATE approvals SET status = ?3, email = ?4, error = ?5 "
        "WHERE state = ?1 AND kind = ?2 AND status = 'waiting' AND expires_at > ?6");
    s.bind(1, state).bind(2, kind).bind(3, email.empty() ? "refused" : "approved").bind(4, email).bind(5, error);
    s.bind(6, clock_.now_ms());
    s.run();
    return db_.changes() == 1;
}

bool ApprovalStore::consume(std::string_view state, std::string_view kind) {
    auto guard = db_.lock();
    db_.prepare("UPDATE approvals SET status = 'consumed' WHERE state = ?1 AND kind = ?2 AND status = 'approved'")
        .bind(1, state)
        .bind(2, kind)
        .run();
    // state is the primary key, so the count is 0 or 1; a repeated call finds no approved row and
    // gets false.
    return db_.changes() == 1;
}

}  // namespace vx
