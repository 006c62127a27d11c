#pragma once
// What a file is, as opposed to where it is: the same identity under any name it is moved to.
#include <optional>
#include <string>

#include "lib/sandbox/hidden_places.hpp"

namespace corvane::platform {

/// The identity of `path` itself (a final link is not followed); nothing when it is not there.
std::optional<sandbox::FileIdentity> file_identity(const std::string& path);

}  // namespace corvane::platform
