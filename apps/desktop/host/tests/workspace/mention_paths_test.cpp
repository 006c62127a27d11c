/*
 * Exercises two host calls against real temporary folders: one lists the files and folders of a
 * workspace, the other describes a single path in it. In a git repository the listing follows what
 * git tracks or leaves unignored; elsewhere it walks the disk and skips dependency and build
 * folders. The expected lists are compared in order, so sorting is part of what is checked.
 * Failures are compared by the exact message the user would read.
 */
#include <gtest/gtest.h>

#include "lib/workspace/mention_paths.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

using Paths = std::vector<std::string>;

// A failed listing is recorded here as a test failure with its message, and an empty object stands
// in so that the error result is not dereferenced.
Json listed(HostContext& ctx, const std::string& folder) {
    auto paths = workspace_paths(ctx, folder);
    EXPECT_TRUE(paths.ok()) << paths.error();
    return paths.ok() ? *paths : Json::object();
}

TEST(WorkspacePaths, InARepositoryListsTrackedAndUnignoredFilesWithTheirFolders) {
    TempFolder dir;
    TestHost host(dir.path());
    write_file(dir / ".gitignore", "*.log\nout/\n");
    write_file(dir / "src/app/main.ts", "x");
    write_file(dir / "vendor/node_modules/kept.js", "x");  // committed on purpose: listed
    // The commit comes before the next files are written, which is what leaves them untracked.
    sh(dir.path(), "git init -q && git add -A && git commit -qm init");
    write_file(dir / "src/app/new.ts", "x");             // untracked
    write_file(dir / "debug.log", "x");                  // ignored
    write_file(dir / "out/bundle.js", "x");              // ignored folder
    write_file(dir / "web/node_modules/dep/i.js", "x");  // untracked, but a dependency folder
    // Not named by .gitignore, yet expected in neither list. As web holds nothing else that is
    // listed, web itself must be missing from the folders too.
    write_file(dir / "web/target/x.o", "x");
    Json reply = listed(host.ctx, dir.path());
    EXPECT_EQ(reply["files"].get<Paths>(),
              (Paths{".gitignore", "src/app/main.ts", "src/app/new.ts", "vendor/node_modules/kept.js"}));
    // Folders are the parents of listed files, at each level: src/app/main.ts gives src and
    // src/app. The ignored out therefore does not appear.
    EXPECT_EQ(reply["folders"].get<Paths>(), (Paths{"src", "src/app", "vendor", "vendor/node_modules"}));
    EXPECT_FALSE(reply["truncated"].get<bool>());

    // A workspace below the repository's top lists its own files, relative to itself.
    Json inner = listed(host.ctx, dir / "src");
    EXPECT_EQ(inner["files"].get<Paths>(), (Paths{"app/main.ts", "app/new.ts"}));
}

TEST(WorkspacePaths, ElsewhereWalksEveryLevelWithoutDependencyFolders) {
    TempFolder dir;
    TestHost host(dir.path());
    std::string deep = "a/b/c/d/e/f/g/h/i/j/k/l";  // deeper than the file browser goes
    for (std::string path :
         {deep + "/deep.md", std::string("README"), std::string("pkg/node_modules/x/i.js"), std::string("pkg/lib.py"),
          std::string("pkg/__pycache__/lib.pyc"), std::string(".venv/bin/python"), std::string("build/out.o")}) {
        write_file(dir / path, "x");
    }
    Json reply = listed(host.ctx, dir.path());
    EXPECT_EQ(reply["files"].get<Paths>(), (Paths{"README", deep + "/deep.md", "pkg/lib.py"}));
    // The twelve levels a to l plus pkg make 13; README sits at the top and adds none.
    EXPECT_EQ(reply["folders"].get<Paths>().size(), 13u);
    EXPECT_FALSE(reply["truncated"].get<bool>());
}

TEST(WorkspacePaths, RefusesAMissingFolder) {
    TempFolder dir;
    TestHost host(dir.path());
    // Called directly, since listed() would count the expected refusal as a failure.
    auto reply = workspace_paths(host.ctx, dir / "missing");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "工作区不存在");
}

TEST(WorkspacePathInfo, TellsFoldersSizesAndBinaryFiles) {
    TempFolder dir;
    TestHost host(dir.path());
    write_file(dir / "text.txt", std::string(300 * 1024, 'a'));
    // The length is given because the literal holds a zero byte: without it the string would end
    // after "PK", at 2 bytes instead of 4.
    write_file(dir / "bin.dat", std::string("PK\0\x01", 4));
    write_file(dir / "sub/x", "x");
    struct Case {
        const char* path;
        bool folder;
        int size;
        bool binary;
    };
    // A folder reports size 0 even though sub holds a file of one byte.
    for (const Case& c :
         {Case{"text.txt", false, 300 * 1024, false}, Case{"bin.dat", false, 4, true}, Case{"sub", true, 0, false}}) {
        auto info = workspace_path_info(host.ctx, dir.path(), c.path);
        ASSERT_TRUE(info.ok()) << info.error();
        EXPECT_EQ((*info)["folder"].get<bool>(), c.folder) << c.path;
        EXPECT_EQ((*info)["size"].get<int>(), c.size) << c.path;
        EXPECT_EQ((*info)["binary"].get<bool>(), c.binary) << c.path;
    }
    EXPECT_FALSE(workspace_path_info(host.ctx, dir.path(), "missing").ok());
    // Only what lies in the workspace is looked at.
    auto outside = workspace_path_info(host.ctx, dir / "sub", "../text.txt");
    // The workspace here is sub, and text.txt does exist one level up, so the refusal is about
    // where the file lies and not about a missing file.
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.error(), "无法读取文件：文件不在工作区内");
}

}  // namespace
}  // namespace corvane::workspace
