#include "lib/engine/engine_paths.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "platform/os_error.hpp"

namespace corvane::engine {
namespace fs = std::filesystem;

namespace {
std::string join(const std::string& folder, const char* name) { return (utf8_path(folder) / name).string(); }
std::string disk_key_folder(const std::string& engine_folder) { return join(engine_folder, "private"); }
constexpr const char* kKeyFileName = "gateway-key";
}  // namespace

Result<EnginePaths> engine_paths(const UserFolders& folders) {
    if (folders.app_data.empty()) return fail("unknown path: the app data directory cannot be determined");
    std::string folder = join(folders.app_data, "opencode");
    // The runtime folder is memory: the key never reaches a disk. Only on a system with neither a
    // runtime folder nor /dev/shm does it go to a private folder on disk, removed at the next start
    // if a killed host left it there.
    std::string key_folder = folders.runtime.empty() ? disk_key_folder(folder) : folders.runtime;
    return EnginePaths{folder, join(folder, "opencode.json"), join(folder, "opencode.db"), key_folder,
                       join(key_folder, kKeyFileName)};
}

void remove_leftover_gateway_keys(const UserFolders& folders) {
    auto paths = engine_paths(folders);
    if (!paths) return;
    std::error_code ignored;
    fs::remove(utf8_path(paths->key_file), ignored);
    // A run without a memory folder kept it on disk.
    fs::remove(utf8_path(join(disk_key_folder(paths->folder), kKeyFileName)), ignored);
    // Each run in shared memory had a folder of its own name: "<id>-<uid>-<random>". Only real
    // folders are entered, so no link planted there leads a removal elsewhere.
    if (!folders.runtime_shared) return;
    const fs::path runtime = utf8_path(folders.runtime);
    const std::string name = runtime.filename().string();
    const std::string prefix = name.substr(0, name.rfind('-') + 1);
    if (prefix.empty()) return;
    for (fs::directory_iterator it(runtime.parent_path(), ignored), end; it != end; it.increment(ignored)) {
        const fs::path folder = it->path();
        if (!folder.filename().string().starts_with(prefix) || folder == runtime) continue;
        if (fs::symlink_status(folder, ignored).type() != fs::file_type::directory) continue;
        fs::remove(folder / kKeyFileName, ignored);
        fs::remove(folder, ignored);  // only when nothing else is left in it
    }
}

Result<void> create_engine_folder(const EnginePaths& paths) {
    // The folder itself by a plain mkdir, so a file in its place reports what the system says.
    std::error_code error;
    fs::path folder = utf8_path(paths.folder);
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
    if (!error) fs::create_directory(folder, error);
    if (error) return fail(platform::describe_error(error));
    return {};
}

std::string engine_config_home(const UserFolders& folders) {
    if (!folders.home.empty()) return join(folders.home, ".config");
    if (auto paths = engine_paths(folders)) return join(paths->folder, "xdg");
    return ".";
}

}  // namespace corvane::engine
