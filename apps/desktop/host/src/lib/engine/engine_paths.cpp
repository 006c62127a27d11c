#include "lib/engine/engine_paths.hpp"

#include <filesystem>
#include <system_error>

#include "platform/process.hpp"

namespace corvane::engine {
namespace fs = std::filesystem;

namespace {
std::string join(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }
}  // namespace

Result<EnginePaths> engine_paths(const UserFolders& folders) {
    if (folders.app_data.empty()) return fail("unknown path: the app data directory cannot be determined");
    std::string folder = join(folders.app_data, "opencode");
    // The runtime folder is a memory file system on most desktops: the key never reaches a disk.
    std::string key_folder = folders.runtime.empty() ? join(folder, "private") : folders.runtime;
    return EnginePaths{folder, join(folder, "opencode.json"), join(folder, "opencode.db"), key_folder,
                       join(key_folder, "gateway-key")};
}

Result<void> create_engine_folder(const EnginePaths& paths) {
    // The folder itself by a plain mkdir, so a file in its place reports what the system says.
    std::error_code error;
    fs::path folder(paths.folder);
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
    if (!error) fs::create_directory(folder, error);
    if (error) return fail(platform::describe_os_error(error.value()));
    return {};
}

std::string engine_config_home(const UserFolders& folders) {
    if (!folders.home.empty()) return join(folders.home, ".config");
    if (auto paths = engine_paths(folders)) return join(paths->folder, "xdg");
    return ".";
}

}  // namespace corvane::engine
