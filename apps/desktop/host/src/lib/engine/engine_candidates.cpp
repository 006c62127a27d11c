/*
 * Lists the paths where the engine executable may lie and picks the first that is a regular file.
 * List order is therefore priority: names beside the executable come before those in the binaries
 * folder. Building the list does not touch the disk; only the pick does.
 */
#include "lib/engine/engine_candidates.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"

#ifndef CORVANE_ENGINE_BINARIES_DIR
#define CORVANE_ENGINE_BINARIES_DIR ""
#endif

namespace corvane::engine {
namespace fs = std::filesystem;

std::string development_binaries_dir() { return CORVANE_ENGINE_BINARIES_DIR; }

std::vector<std::string> engine_candidates(const std::string& executable_dir, const std::string& binaries_dir) {
    static const char* const kBesideExecutable[] = {"opencode", "opencode.exe", "opencode-aarch64-apple-darwin",
                                                    "opencode-x86_64-apple-darwin",
                                                    "opencode-x86_64-pc-windows-msvc.exe"};
    static const char* const kInBinaries[] = {"opencode-aarch64-apple-darwin", "opencode-x86_64-apple-darwin",
                                              "opencode-x86_64-pc-windows-msvc.exe",
                                              "opencode-x86_64-unknown-linux-gnu"};
    std::vector<std::string> candidates;
    // An empty folder is skipped, since joining it with a name would give a relative path, looked
    // up in the current directory.
    if (!executable_dir.empty()) {
        for (const char* name : kBesideExecutable) candidates.push_back((utf8_path(executable_dir) / name).string());
    }
    if (!binaries_dir.empty()) {
        for (const char* name : kInBinaries) candidates.push_back((utf8_path(binaries_dir) / name).string());
    }
    return candidates;
}

std::optional<std::string> first_regular_file(const std::vector<std::string>& candidates) {
    for (const auto& path : candidates) {
        // With an error code, a missing or unreadable path counts as no match and the search goes
        // on, where the other overload could throw.
        std::error_code error;
        if (fs::is_regular_file(utf8_path(path), error)) return path;
    }
    return std::nullopt;
}

}  // namespace corvane::engine
