// Which recorded workspace a folder belongs to, with the paths written as the platform writes them.
#include "lib/sandbox/sandbox_policy.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/platform_expect.hpp"
#include "support/temp_files.hpp"

namespace corvane::sandbox {
namespace {

using corvane::testing::native_path;

// A plain prefix test would accept "/work/ab" as part of "/work/a", so a match has to end at a
// separator or at the end of the path. The root needs separate care because it already ends in a
// separator: adding another would look for "//work" and miss "/work".
TEST(IsWithin, ComparesWholeFolderNamesWithThePlatformsSeparator) {
    // "/" on POSIX, a drive's root such as "C:\" on Windows.
    const std::string root = std::filesystem::temp_directory_path().root_path().string();
    struct Case {
        std::string path;
        std::string folder;
        bool within;
    };
    const Case cases[] = {
        {native_path("/work/a"), native_path("/work/a"), true},
        {native_path("/work/a/b/c"), native_path("/work/a"), true},
        {native_path("/work/ab"), native_path("/work/a"), false},
        {native_path("/work"), native_path("/work/a"), false},
        {native_path("/other/a"), native_path("/work/a"), false},
        {root + "work", root, true},
        {root, root, true},
    };
    for (const auto& [path, folder, within] : cases)
        EXPECT_EQ(is_within(path, folder), within) << path << " in " << folder;
}

TEST(WorkspaceOf, FindsTheInnermostRecordedWorkspace) {
    // The outer workspace is listed first, so a search that stops at its first match would answer
    // "/w" for "/w/inner/src" and apply the wrong mode.
    const Policy policy = {{native_path("/w"), SandboxMode::ReadOnly},
                           {native_path("/w/inner"), SandboxMode::FullAccess}};
    struct Case {
        std::string folder;
        std::optional<std::string> workspace;
    };
    // "/w/innermost" shares its opening letters with "/w/inner" but is a sibling, so it falls back
    // to "/w".
    const Case cases[] = {
        {native_path("/w/inner/src"), native_path("/w/inner")},
        {native_path("/w/innermost"), native_path("/w")},
        {native_path("/w"), native_path("/w")},
        {native_path("/elsewhere"), std::nullopt},
    };
    for (const auto& [folder, workspace] : cases) {
        auto found = workspace_of(policy, folder);
        EXPECT_EQ(found ? std::optional(found->workspace) : std::nullopt, workspace) << folder;
    }
}

TEST(CanonicalFolder, DropsATrailingSeparatorButNotTheRoot) {
    corvane::testing::TempFolder dir("corvane-sandbox-");
    std::filesystem::create_directories(dir / "ws");
    const std::string ws = canonical_folder(dir / "ws");
    EXPECT_EQ(canonical_folder(ws + "/"), ws);
    EXPECT_EQ(canonical_folder(native_path(ws + "/")), ws);
    // "sub" is never created, so the ".." has to resolve even though the folder before it does not
    // exist.
    EXPECT_EQ(canonical_folder(dir / "ws/sub/.."), ws);
    const std::string root = std::filesystem::temp_directory_path().root_path().string();
    // Stripping this separator would turn "/" into an empty path, and "C:\" into "C:", which
    // Windows reads as the current folder of that drive.
    EXPECT_EQ(canonical_folder(root), root);
}

}  // namespace
}  // namespace corvane::sandbox
