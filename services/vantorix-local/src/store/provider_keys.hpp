#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.hpp"
#include "crypto.hpp"
#include "store/database.hpp"

namespace vx {

/// A provider key as kept by the service; the key itself is only ever sealed.
struct ProviderKeyRecord {
    std::string id;
    std::int64_t user_id = 0;
    std::string provider;
    std::string label;
    std::string base_url;
    std::string masked;
    std::string status;        // "active" or "revoked"
    std::string verify_state;  // "unverified", "valid" or "invalid"
    std::string verify_detail;
    std::vector<std::string> models;  // ids the upstream listed at the last good check
    std::int64_t created_at = 0;
};

class ProviderKeyStore {
public:
    ProviderKeyStore(Database& db, const Clock& clock, const SecretBox& box) : db_(db), clock_(clock), box_(box) {}

    ProviderKeyRecord create(std::int64_t user_id, std::string_view provider, std::string_view label,
                             std::string_view base_url, std::string_view key);
    std::vector<ProviderKeyRecord> list(std::int64_t user_id);
    std::optional<ProviderKeyRecord> get(std::int64_t user_id, std::string_view id);
    std::optional<std::string> reveal(std::int64_t user_id, std::string_view id);
    void set_verification(std::string_view id, std::string_view state, std::string_view detail,
                          const std::vector<std::string>& models);
    bool revoke(std::int64_t user_id, std::string_view id);

private:
    Database& db_;
    const Clock& clock_;
    const SecretBox& box_;
};

/// First characters and last four, with the middle hidden; short keys keep only a short head.
std::string mask_secret(std::string_view key);

}  // namespace vx
