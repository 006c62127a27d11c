#pragma once
// Shared pieces of the workspace tests: a temporary folder removed afterwards, files written
// byte for byte, shell steps for building repositories with the real git, and a context whose
// per-user folders live inside the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/file_path.hpp"
#include "lib/core/host_context.hpp"
#include "platform/process.hpp"
#include "support/platform_expect.hpp"
#include "support/temp_files.hpp"

namespace corvane::workspace::testing {

/// A temporary folder; paths below it are given in the platform's own form, as the host gives them.
class TempFolder : public corvane::testing::TempFolder {
public:
    TempFolder() : corvane::testing::TempFolder("corvane-ws-") {}
    ~TempFolder() {
        // A test may have taken the write permission away; removal needs it back.
        std::error_code ignored;
        std::filesystem::permissions(str(), std::filesystem::perms::owner_all, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path() const { return str(); }
    std::string operator/(const std::string& relative) const {
        return (utf8_path(str()) / utf8_path(relative)).make_preferred().string();
    }
};

using corvane::testing::read_file;
using corvane::testing::write_file;

/// The trash lives under XDG_DATA_HOME; a test that trashes files gets its own for its lifetime.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& path) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        corvane::testing::set_env("XDG_DATA_HOME", path.c_str());
    }
    ~ScopedDataHome() {
        if (saved_.empty())
            corvane::testing::unset_env("XDG_DATA_HOME");
        else
            corvane::testing::set_env("XDG_DATA_HOME", saved_.c_str());
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    std::string saved_;
};

/// The host's own environment for a test: a home of its own and no identity from variables, so
/// git takes the identity from configuration alone, as in a fresh account.
class ScopedGitHome {
public:
    explicit ScopedGitHome(const std::string& home) {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            corvane::testing::unset_env(name);
        }
        corvane::testing::set_env("HOME", home.c_str());
        corvane::testing::set_env("GIT_CONFIG_NOSYSTEM", "1");
    }
    ~ScopedGitHome() {
        for (const auto& [name, value] : saved_) {
            if (value)
                corvane::testing::set_env(name, value->c_str());
            else
                corvane::testing::unset_env(name);
        }
    }
    ScopedGitHome(const ScopedGitHome&) = delete;
    ScopedGitHome& operator=(const ScopedGitHome&) = delete;

private:
    static constexpr const char* kNames[] = {"HOME",
                                             "GIT_CONFIG_NOSYSTEM",
                                             "GIT_CONFIG_GLOBAL",
                                             "GIT_AUTHOR_NAME",
                                             "GIT_AUTHOR_EMAIL",
                                             "GIT_COMMITTER_NAME",
                                             "GIT_COMMITTER_EMAIL",
                                             "EMAIL"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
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
