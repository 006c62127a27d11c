/*
 * Stores chat sessions and their messages in two SQLite tables. Finding, listing and removing
 * sessions filter by user id, while messages() and append() go by session id alone, so ownership
 * has to be settled before calling them. append() also moves the session's updated_at, the value
 * list() sorts by. The methods run their SQL under the database lock, with the guard declared
 * before any named statement so that the statement is finalized before the lock is released.
 */
#include "store/app_sessions.hpp"

#include "crypto.hpp"

namespace vx {
namespace {

// Columns in the order "id, title, created_at, updated_at".
AppSession session_at(Statement& s) { return {s.text_at(0), s.text_at(1), s.int_at(2), s.int_at(3)}; }

}  // namespace

AppSession AppSessionStore::create(std::int64_t user_id, std::string_view title) {
    AppSession s{random_token("as_", 8), std::string(title), clock_.now_ms(), 0};
    // A session without messages still needs a place in list(), so its update time starts as its
    // creation time; ?4 writes the same value to both columns.
    s.updated_at = s.created_at;
    auto guard = db_.lock();
    db_.prepare("INSERT INTO app_sessions(id, user_id, title, created_at, updated_at) VALUES(?1, ?2, ?3, ?4, ?4)")
        .bind(1, s.id)
        .bind(2, user_id)
        .bind(3, s.title)
        .bind(4, s.created_at)
        .run();
    return s;
}

std::vector<AppSession> AppSessionStore::list(std::int64_t user_id) {
    auto guard = db_.lock();
    auto s = db_.prepare(
        "SELECT id, title, created_at, updated_at FROM app_sessions WHERE user_id = ?1 ORDER BY updated_at DESC, id");
    s.bind(1, user_id);
    std::vector<AppSession> out;
    while (s.step()) out.push_back(session_at(s));
    return out;
}

std::optional<AppSession> AppSessionStore::get(std::int64_t user_id, std::string_view id) {
    auto guard = db_.lock();
    auto s = db_.prepare("SELECT id, title, created_at, updated_at FROM app_sessions WHERE user_id = ?1 AND id = ?2");
    s.bind(1, user_id).bind(2, id);
    if (!s.step()) return std::nullopt;
    return session_at(s);
}

bool AppSessionStore::remove(std::int64_t user_id, std::string_view id) {
    auto guard = db_.lock();
    db_.prepare("DELETE FROM app_sessions WHERE user_id = ?1 AND id = ?2").bind(1, user_id).bind(2, id).run();
    // changes() reports on the latest DELETE, so it must be read before the messages are deleted.
    // Zero means the id is unknown or belongs to another user, and the messages then stay
    // untouched.
    if (db_.changes() != 1) return false;
    db_.prepare("DELETE FROM app_messages WHERE session_id = ?1").bind(1, id).run();
    return true;
}

std::vector<AppMessage> AppSessionStore::messages(std::string_view session_id) {
    auto guard = db_.lock();
    auto s = db_.prepare(
        "SELECT id, role, text, model, tokens, created_at FROM app_messages WHERE session_id = ?1 ORDER BY seq");
    s.bind(1, session_id);
    std::vector<AppMessage> out;
    while (s.step()) out.push_back({s.text_at(0), s.text_at(1), s.text_at(2), s.text_at(3), s.int_at(4), s.int_at(5)});
    return out;
}

AppMessage AppSessionStore::append(std::string_view session_id, std::string_view role, std::string_view text,
                                   std::string_view model, std::int64_t tokens) {
    AppMessage m{random_token("am_", 8), std::string(role), std::string(text), std::string(model), tokens,
                 clock_.now_ms()};
    auto guard = db_.lock();
    // seq is the number of messages already in the session: 0 for the first, 1 for the second.
    // Count and insert are one statement under the lock, so messages() gets a definite order even
    // when created_at values are equal.
    db_.prepare(
           "INSERT INTO app_messages(id, session_id, seq, role, text, model, tokens, created_at) "
           "VALUES(?1, ?2, (SELECT COUNT(*) FROM app_messages WHERE session_id = ?2), ?3, ?4, ?5, ?6, ?7)")
        .bind(1, m.id)
        .bind(2, session_id)
        .bind(3, m.role)
        .bind(4, m.text)
        .bind(5, m.model)
        .bind(6, m.tokens)
        .bind(7, m.created_at)
        .run();
    db_.prepare("UPDATE app_sessions SET updated_at = ?2 WHERE id = ?1")
        .bind(1, session_id)
        .bind(2, m.created_at)
        .run();
    return m;
}

}  // namespace vx
