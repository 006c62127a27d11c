#pragma once
// What the platform tests expect that differs between platforms by design, in one place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace corvane::testing {

#ifdef _WIN32
/// A killed child ends with exit code 1 (TerminateProcess).
inline constexpr int kKilledExitCode = 1;
inline void set_env(const char* name, const char* value) { ::_putenv_s(name, value); }
inline void unset_env(const char* name) { ::_putenv_s(name, ""); }
/// What creating a file below a plain file fails with: Windows finds no such path (ERROR_PATH_NOT_FOUND).
inline constexpr int kBelowAFileError = 3;
/// What starting a child in a folder that does not exist fails with (ERROR_DIRECTORY).
inline constexpr int kMissingFolderError = 267;
#else
/// A killed child ends by SIGKILL, reported as 128 + 9.
inline constexpr int kKilledExitCode = 128 + 9;
inline void set_env(const char* name, const char* value) { ::setenv(name, value, 1); }
inline void unset_env(const char* name) { ::unsetenv(name); }
/// What creating a file below a plain file fails with.
inline constexpr int kBelowAFileError = ENOTDIR;
/// What starting a child in a folder that does not exist fails with.
inline constexpr int kMissingFolderError = ENOENT;
#endif

/// A path written with "/" in the platform's own form: Windows joins with "\\".
inline std::string native_path(std::string path) {
    std::replace(path.begin(), path.end(), '/', static_cast<char>(std::filesystem::path::preferred_separator));
    return path;
}

/// Whether this process can create symbolic links in `folder`. Windows lets only administrators and
/// Developer Mode do it (and MinGW's std::filesystem does not try).
inline bool can_make_symlinks(const std::filesystem::path& folder) {
    std::error_code error, ignored;
    std::filesystem::create_symlink("target", folder / "symlink-probe", error);
    std::filesystem::remove(folder / "symlink-probe", ignored);
    return !error;
}

#define CORVANE_REQUIRE_SYMLINKS(folder)                                                               \
    do {                                                                                               \
        if (!corvane::testing::can_make_symlinks(folder))                                              \
            GTEST_SKIP() << "creating symbolic links needs a privilege Windows users lack by default"; \
    } while (0)

}  // namespace corvane::testing
