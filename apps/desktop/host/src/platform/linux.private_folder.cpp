#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/os_error.hpp"
#include "platform/private_folder.hpp"

namespace corvane::platform {

Result<void> make_folder_private(const std::string& folder) {
    // A folder someone else made (in /dev/shm, say) stays theirs whatever its mode: nothing secret
    // goes in. Checked without following a link, so none can lead elsewhere.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(describe_errno(errno));
    if (!S_ISDIR(info.st_mode)) return fail(describe_errno(ENOTDIR));
    if (info.st_uid != ::geteuid()) return fail("文件夹 " + folder + " 属于其他用户");
    std::error_code error;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
    if (error) return fail(describe_error(error));
    return {};
}

}  // namespace corvane::platform
