/*
 * Tests the file listing of a workspace: which names are left out, how deep it goes, how it sorts
 * and where it is cut. The tests write small trees into a temporary folder and compare the
 * relative paths that come back. Most go through listed(), which unwraps the reply; the refusal
 * test calls workspace_files itself to see the error.
 */
#include <gtest/gtest.h>

#include "lib/workspace/file_walk.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

// On an error this records a failure and returns an empty list, so the caller can go on without
// reading a value that is not there.
std::vector<std::string> listed(HostContext& ctx, const std::string& folder) {
    auto files = workspace_files(ctx, folder);
    EXPECT_TRUE(files.ok()) << files.error();
    return files.ok() ? files->get<std::vector<std::string>>() : std::vector<std::string>{};
}

TEST(WorkspaceFiles, SkipsToolFoldersAndFilesByNameAndSorts) {
    TempFolder dir;
    TestHost host(dir.path());
    // "build" sits apart from "Build": a file system that ignores case holds only one of them per folder.
    for (const char* path : {"src/main.c", "README", "node_modules/x/index.js", "target/debug/app", ".DS_Store",
                             "sub/build", "sub/dist/out.js", ".git/HEAD", "sub/.venv/bin/python", "Pods/p", ".next/n",
                             "__pycache__/c.pyc", "Build/kept", "B.txt", "a.txt"}) {
        write_file(dir / path, "x");
    }
    // The order is by byte value, so capitals come before small letters. sub/build is an ordinary
    // file here and is still left out by its name, while Build/kept stays because case counts.
    EXPECT_EQ(listed(host.ctx, dir.path()),
              (std::vector<std::string>{"B.txt", "Build/kept", "README", "a.txt", "src/main.c"}));
}

// Names in UTF-8 both ways: the workspace's own path, and the names listed below it.
TEST(WorkspaceFiles, ListsAWorkspaceWhosePathAndFilesHaveChineseNames) {
    TempFolder dir;
    TestHost host(dir.path());
    write_file(dir / "项目/笔记/第一.md", "x");
    EXPECT_EQ(listed(host.ctx, dir / "项目"), (std::vector<std::string>{"笔记/第一.md"}));
}

TEST(WorkspaceFiles, ListsTenFolderLevelsDeepButNotEleven) {
    TempFolder dir;
    TestHost host(dir.path());
    std::string ten = "1/2/3/4/5/6/7/8/9/10";
    write_file(dir / (ten + "/deep.txt"), "x");
    write_file(dir / (ten + "/11/deeper.txt"), "x");
    EXPECT_EQ(listed(host.ctx, dir.path()), (std::vector<std::string>{ten + "/deep.txt"}));
}

TEST(WorkspaceFiles, CutsTheSortedListAtFourThousand) {
    TempFolder dir;
    TestHost host(dir.path());
    // Two folders of 2,500: both are entered (the limit is checked per folder), then the cut.
    for (const char* folder : {"b", "a"}) {
        // Starting at 10000 keeps the names at five digits, so text order equals number order.
        for (int i = 0; i < 2500; ++i) write_file(dir / (std::string(folder) + "/" + std::to_string(10000 + i)), "");
    }
    auto files = listed(host.ctx, dir.path());
    ASSERT_EQ(files.size(), 4000u);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    EXPECT_EQ(files.front(), "a/10000");
    // Folder a fills the first 2500 places, which leaves 1500 for b: 10000 to 11499.
    EXPECT_EQ(files.back(), "b/11499");
}

TEST(WorkspaceFiles, RefusesAMissingFolderOrAFile) {
    TempFolder dir;
    TestHost host(dir.path());
    write_file(dir / "file", "x");
    for (const std::string& path : {dir / "missing", dir / "file"}) {
        auto files = workspace_files(host.ctx, path);
        ASSERT_FALSE(files.ok());
        EXPECT_EQ(files.error(), "工作区不存在");
    }
}

}  // namespace
}  // namespace corvane::workspace
