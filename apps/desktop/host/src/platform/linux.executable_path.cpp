/*
 * Finds the running program's path, and the folder it lies in, through the kernel's /proc/self/exe
 * link; both are empty if it cannot be read.
 */
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/executable_path.hpp"

namespace corvane::platform {

std::string executable_path() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path silently, so a completely filled buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string executable_dir() {
    const std::string path = executable_path();
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace corvane::platform
