/*
 * Fills the caller's buffer from the system's random source in steps of at most 1 GiB and turns a
 * failed status into an error text; an empty buffer succeeds at once.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

#include "platform/secure_random.hpp"

namespace corvane::platform {

Result<void> fill_secure_random(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // The count parameter is a 32-bit ULONG, so a 2.5 GiB buffer is filled in steps of 1, 1
        // and 0.5 GiB.
        const ULONG step = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        NTSTATUS status = ::BCryptGenRandom(nullptr, bytes.data() + filled, step, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            char text[64];
            std::snprintf(text, sizeof text, "the system's random source failed (status 0x%08lX)",
                          static_cast<unsigned long>(status));
            return fail(text);
        }
        filled += step;
    }
    return {};
}

}  // namespace corvane::platform
