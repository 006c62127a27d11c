/*
 * Replaces the whole permission set of an existing folder with owner-only access, so bits granted
 * to the group or others are dropped rather than kept.
 */
#include <filesystem>
#include <system_error>

#include "platform/os_error.hpp"
#include "platform/private_folder.hpp"

namespace corvane::platform {

Result<void> make_folder_private(const std::string& folder) {
    std::error_code error;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
    if (error) return fail(describe_error(error));
    return {};
}

}  // namespace corvane::platform
