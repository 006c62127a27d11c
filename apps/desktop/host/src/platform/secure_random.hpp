#pragma once
// Random bytes from the operating system's cryptographically secure source.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// Fills `bytes` completely; failures carry the system's description.
Result<void> fill_secure_random(std::span<std::uint8_t> bytes);

}  // namespace corvane::platform
