/*
 * Finds programs by absolute path in a fixed list of system folders instead of searching PATH. The
 * list is filtered once by existence and write permissions, then shared by the lookups and the
 * membership test. Its order decides which copy of a program wins. Folders are kept as spelled in
 * the list, so comparisons resolve links on both sides.
 */
#include "lib/sandbox/program_path.hpp"

#include <filesystem>
#include <system_error>

namespace corvane::sandbox {
namespace fs = std::filesystem;
namespace {

// A folder only its owner may change, and every folder above it too: no other account can swap
// in a program. (A sandboxed command never writes them: the system is mounted read-only.)
bool only_owner_writes(const fs::path& folder) {
    // Climbs to the root and tests it too before returning true: "/usr/local/bin" needs
    // /usr/local/bin, /usr/local, /usr and / to pass. One failed status call rejects the folder.
    for (fs::path at = folder;; at = at.parent_path()) {
        std::error_code error;
        const fs::file_status status = fs::status(at, error);
        if (error || !fs::is_directory(status)) return false;
        const auto others = fs::perms::group_write | fs::perms::others_write;
        if ((status.permissions() & others) != fs::perms::none) return false;
        if (!at.has_relative_path()) return true;
    }
}

bool is_executable_file(const fs::path& candidate) {
    std::error_code error;
    const fs::file_status status = fs::status(candidate, error);
    // One execute bit of the three is enough. Folders carry these bits too, hence the regular-file
    // test; links are followed.
    const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return !error && fs::is_regular_file(status) && (status.permissions() & exec) != fs::perms::none;
}

constexpr const char* kSystemFolders[] = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/sbin", "/usr/sbin",
                                          "/sbin"};

}  // namespace

const std::vector<std::string>& system_program_folders() {
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> found;
        for (const char* folder : kSystemFolders) {
            std::error_code error;
            // Permissions are checked on the resolved folder, since a link's own say nothing about
            // its target. Where /bin links to /usr/bin, both are judged as /usr/bin and both names
            // stay listed.
            const fs::path real = fs::canonical(folder, error);
            if (error || !only_owner_writes(real)) continue;
            found.emplace_back(folder);
        }
        return found;
    }();
    return folders;
}

std::optional<std::string> find_system_program(const std::string& name) {
    for (const auto& folder : system_program_folders()) {
        const fs::path candidate = fs::path(folder) / name;
        if (is_executable_file(candidate)) return candidate.string();
    }
    return std::nullopt;
}

std::string system_program(const std::string& name) {
    if (auto found = find_system_program(name)) return *found;
    const auto& folders = system_program_folders();
    // An absolute path keeps a missing program from being looked up on PATH at start.
    return folders.empty() ? name : (fs::path(folders.front()) / name).string();
}

bool in_system_folder(const std::string& program) {
    std::error_code error;
    const fs::path folder = fs::canonical(fs::path(program).parent_path(), error);
    if (error) return false;
    for (const auto& trusted : system_program_folders()) {
        std::error_code ignored;
        // A failed lookup yields an empty path, which cannot equal the resolved `folder`.
        if (fs::canonical(trusted, ignored) == folder) return true;
    }
    return false;
}

}  // namespace corvane::sandbox
