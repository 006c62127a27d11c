#pragma once
// Shared pieces of the workspace tests: a temporary folder removed afterwards, files written
// byte for byte, shell steps for building repositories with the real git, and a context whose
// per-user folders live inside the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/core/host_context.hpp"
#include "platform/process.hpp"

namespace corvane::workspace::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-ws-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The file's bytes, "" when it cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The trash lives under XDG_DATA_HOME; a test that trashes files gets its own for its lifetime.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& path) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~ScopedDataHome() {
        if (saved_.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::string saved_;
};

/// Runs shell steps in `folder` with a fixed git identity; fails the test on a non-zero exit.
inline void sh(const std::string& folder, const std::string& script) {
    platform::SpawnOptions options;
    options.argv = {"/bin/sh", "-ec", script};
    options.cwd = folder;
    options.extra_env = {{"GIT_AUTHOR_NAME", "t"},     {"GIT_AUTHOR_EMAIL", "t@example.com"},
                         {"GIT_COMMITTER_NAME", "t"},  {"GIT_COMMITTER_EMAIL", "t@example.com"},
                         {"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}};
    auto out = platform::run_captured(options);
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_EQ(out->code, 0) << script << "\n" << out->out << out->err;
}

/// A context whose home, documents and downloads sit in `root`.
struct TestHost {
    explicit TestHost(const std::string& root, std::string documents = "", std::string downloads = "")
        : ctx{agent, {root, root + "/app", std::move(documents), std::move(downloads)}, "", ""} {}
    AgentState agent;
    HostContext ctx;
};

}  // namespace corvane::workspace::testing
