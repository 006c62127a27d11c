#include <linux/magic.h>
#include <pwd.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/core/app_identity.hpp"
#include "lib/core/environment.hpp"
#include "lib/core/hex.hpp"
#include "platform/secure_random.hpp"
#include "platform/user_folders.hpp"

namespace corvane::platform {
namespace {

std::string home_folder() {
    std::string home = environment_text("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// Reads XDG_<NAME>_DIR from the environment or user-dirs.dirs ("$HOME/..." form).
std::string xdg_user_dir(const std::string& name, const std::string& home, const std::string& config_home) {
    std::string key = "XDG_" + name + "_DIR";
    if (std::string value = environment_text(key.c_str()); !value.empty()) return value;
    std::ifstream file(config_home + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (value.empty() || value.front() != '/' || value == home || value == home + "/") return {};
        return value;
    }
    return {};
}

// Without a runtime folder: a folder of the user's own in /dev/shm, memory as well, so a key a
// killed host leaves behind never reaches a disk and is gone at the next boot. Anyone may create
// names there, so the name is unpredictable: no other user can take it first. (The key's writer
// still checks that the folder it finds is the user's own.)
std::string shared_memory_folder() {
    struct statfs memory {};
    if (::statfs("/dev/shm", &memory) != 0 || memory.f_type != TMPFS_MAGIC) return {};
    std::array<std::uint8_t, 12> bytes{};
    if (!fill_secure_random(bytes)) return {};
    return std::string("/dev/shm/") + kIdentifier + "-" + std::to_string(::getuid()) + "-" + to_hex(bytes);
}

}  // namespace

UserFolders detect_user_folders() {
    UserFolders folders;
    folders.home = home_folder();
    std::string data_home = environment_text("XDG_DATA_HOME");
    if (data_home.empty() || data_home.front() != '/') data_home = folders.home + "/.local/share";
    folders.app_data = data_home + "/" + kIdentifier;
    std::string config_home = environment_text("XDG_CONFIG_HOME");
    if (config_home.empty() || config_home.front() != '/') config_home = folders.home + "/.config";
    folders.documents = xdg_user_dir("DOCUMENTS", folders.home, config_home);
    folders.downloads = xdg_user_dir("DOWNLOAD", folders.home, config_home);
    if (std::string runtime = environment_text("XDG_RUNTIME_DIR"); !runtime.empty() && runtime.front() == '/') {
        folders.runtime = runtime + "/" + kIdentifier;
    } else {
        folders.runtime = shared_memory_folder();
        folders.runtime_shared = !folders.runtime.empty();
    }
    return folders;
}

}  // namespace corvane::platform
