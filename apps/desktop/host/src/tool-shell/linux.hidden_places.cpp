/*
 * Works out which folders to hide just before a command runs, even when one was renamed since the
 * host recorded it. A folder is recognised by device and inode rather than by name. When the
 * identity at a recorded path no longer matches, the search goes down from the root one part at a
 * time, looking among the siblings wherever a name no longer leads to the recorded folder. If that
 * finds nothing, the whole call fails rather than leave the folder out.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "lib/sandbox/sandbox_policy.hpp"
#include "tool-shell/hidden_places.hpp"

namespace corvane::tool_shell {
namespace fs = std::filesystem;
namespace {

// Uses lstat, so a symlink put in a folder's place has its own inode and doesn't pass for the
// folder it points to.
std::optional<sandbox::FileIdentity> identity_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return sandbox::FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The entry of `folder` that is `wanted`, under whatever name.
std::optional<std::string> find_in(const std::string& folder, const sandbox::FileIdentity& wanted) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
        // The inode from the listing is a cheap first filter; the lstat below also compares the
        // device, since inode numbers repeat across file systems.
        if (entry->d_ino != wanted.inode) continue;
        std::string path = (fs::path(folder) / entry->d_name).string();
        if (identity_of(path) == wanted) {
            found = std::move(path);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Walks down from the root, each folder by its recorded identity, to where `path` is now.
std::optional<std::string> where_now(const std::string& path, const sandbox::Places& places) {
    // Two paths advance together: `recorded` keeps the old names, to look up identities, and `now`
    // the present ones. With /home/u renamed to /home/v, the record for /home/u/keys is sought
    // while `now` goes from /home/v to /home/v/keys.
    fs::path recorded = fs::path(path).root_path();
    std::string now = recorded.string();
    for (const auto& part : fs::path(path).relative_path()) {
        recorded /= part;
        auto place = places.find(recorded.string());
        // Each parent needs a record too; one gap ends the walk.
        if (place == places.end()) return std::nullopt;
        std::string same_name = (fs::path(now) / part).string();
        if (identity_of(same_name) == place->second) {
            now = std::move(same_name);
        } else if (auto moved = find_in(now, place->second)) {
            now = std::move(*moved);
        } else {
            return std::nullopt;
        }
    }
    return now;
}

}  // namespace

Result<HiddenPlaces> locate_hidden(const sandbox::ToolShellSettings& settings) {
    HiddenPlaces places;
    auto& hide = places.hide;
    for (const auto& path : settings.hide) {
        const std::string canonical = sandbox::canonical_folder(path);
        // Added before the identity check, so the old path stays hidden even when something else
        // now stands there.
        hide.push_back(canonical);
        auto recorded = settings.places.find(canonical);
        if (recorded == settings.places.end() || identity_of(canonical) == recorded->second) continue;
        auto now = where_now(canonical, settings.places);
        if (!now) {
            return fail("沙箱：隐藏的文件夹 " + canonical +
                        " 已被移动或替换，找不到它现在的位置；为免其中的密钥被读到，命令没有运行。请把它移回原处，或重启 "
                        "Corvane。");
        }
        places.moved.push_back("沙箱：隐藏的文件夹 " + canonical + " 已被移到 " + *now +
                               "，命令中仍看不到它；请把它移回原处。");
        hide.push_back(*now);
    }
    return places;
}

}  // namespace corvane::tool_shell
