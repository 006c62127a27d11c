/*
 * Walks a colon-separated folder list from left to right and returns the first match, so an
 * earlier folder wins over a later one.
 */
#include "lib/sandbox/program_path.hpp"

#include <filesystem>
#include <system_error>

namespace corvane::sandbox {
namespace fs = std::filesystem;

std::optional<std::string> find_program(const std::string& name, const char* path_variable) {
    const std::string path = path_variable ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    // For "/a::/b" start takes the values 0, 3 and 4, then 7 ends the loop; the empty entry at 3
    // is skipped and does not stand for the current folder.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
            std::error_code error;
            // The status call follows symbolic links, so a link to a program counts. Any one of
            // the three execute bits is enough.
            const fs::file_status status = fs::status(candidate, error);
            const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
            if (!error && fs::is_regular_file(status) && (status.permissions() & exec) != fs::perms::none) {
                return candidate.string();
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace corvane::sandbox
