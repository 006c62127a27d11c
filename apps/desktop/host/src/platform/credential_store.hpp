#pragma once
// The operating system's credential store: one secret text per (service, account) pair, kept by the
// user's session (the Secret Service on Linux, the Credential Manager on Windows) and outliving
// the application.
#include <optional>
#include <string>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// The secret of an entry, or nullopt when no such entry exists. An entry in a locked store (one
/// the user would not unlock when asked) fails with "the keyring is locked", never reads as absent.
/// Other failures carry the store's own message.
Result<std::optional<std::string>> read_credential(const std::string& service, const std::string& account);

/// Creates the entry or replaces its secret.
Result<void> write_credential(const std::string& service, const std::string& account, const std::string& secret);

/// Removes the entry; an entry that does not exist counts as removed.
Result<void> delete_credential(const std::string& service, const std::string& account);

}  // namespace corvane::platform
