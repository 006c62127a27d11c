/*
 * Identifies a file by device and inode number, without following a final symbolic link; any lstat
 * failure yields no identity.
 */
#include <sys/stat.h>

#include "platform/file_identity.hpp"

namespace corvane::platform {

std::optional<sandbox::FileIdentity> file_identity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return sandbox::FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace corvane::platform
