/*
 * Declares value types for session and message rows, and the store that fills them from the
 * database, stamping new rows with the given clock.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.hpp"
#include "store/database.hpp"

namespace vx {

struct AppSession {
    std::string id;
    std::string title;
    std::int64_t created_at = 0;
    // Equals created_at until a message is appended, then takes that message's created_at.
    std::int64_t updated_at = 0;
};

struct AppMessage {
    std::string id;
    std::string role;
    std::string text;
    std::string model;
    std::int64_t tokens = 0;
    std::int64_t created_at = 0;
};

/// Conversations kept by the service for its own app interface.
class AppSessionStore {
public:
    // Keeps references only, so the database and the clock must outlive the store.
    AppSessionStore(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    AppSession create(std::int64_t user_id, std::string_view title);
    std::vector<AppSession> list(std::int64_t user_id);
    std::optional<AppSession> get(std::int64_t user_id, std::string_view id);
    bool remove(std::int64_t user_id, std::string_view id);
    std::vector<AppMessage> messages(std::string_view session_id);
    AppMessage append(std::string_view session_id, std::string_view role, std::string_view text, std::string_view model,
                      std::int64_t tokens);

private:
    Database& db_;
    const Clock& clock_;
};

}  // namespace vx
