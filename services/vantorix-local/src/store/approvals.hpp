#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock.hpp"
#include "store/database.hpp"

namespace vx {

inline constexpr std::int64_t kQrLifetimeMs = 3LL * 60 * 1000;
inline constexpr std::int64_t kDeviceLifetimeMs = 10LL * 60 * 1000;

/// A sign-in waiting for approval on another screen (the Alipay scan, the device flow).
struct Approval {
    std::string state;
    std::string kind;
    std::string status;  // "waiting", "approved", "refused", "consumed"; "expired" when read after its time
    std::string email;
    std::string error;
    std::int64_t expires_at = 0;
};

class ApprovalStore {
public:
    ApprovalStore(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    /// A fresh unguessable state of `kind`, waiting until `lifetime_ms` from now.
    std::string create(std::string_view kind, std::int64_t lifetime_ms);
    std::optional<Approval> get(std::string_view state, std::string_view kind);
    /// Approve (non-empty email) or refuse (error text) a waiting, unexpired approval.
    bool decide(std::string_view state, std::string_view kind, std::string_view email, std::string_view error);
    /// Moves an approved entry to "consumed" once; false when someone else did already.
    bool consume(std::string_view state, std::string_view kind);

private:
    Database& db_;
    const Clock& clock_;
};

}  // namespace vx
