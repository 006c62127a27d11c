#include <sys/random.h>

#include <cerrno>

#include "platform/process.hpp"
#include "platform/secure_random.hpp"

namespace corvane::platform {

Result<void> fill_secure_random(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // Blocks only until the kernel's pool is first initialised, early in boot.
        ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(describe_os_error(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace corvane::platform
