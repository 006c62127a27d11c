#include "lib/workspace/hunk_revert.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::read_file;
using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

struct Case {
    const char* name;
    const char* committed;
    const char* changed;
    const char* hunk;  // already turned around, as the page sends it
    const char* after;
};

// Each file holds two changes far enough apart to be two hunks; the hunk sent puts one back.
const Case kCases[] = {
    {"first of two", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
     "@@ -1,4 +1,4 @@\n-one\n+1\n 2\n 3\n 4\n", "1\n2\n3\n4\n5\n6\n7\n8\n9\nten\n"},
    {"last, without a final newline", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10", "one\n2\n3\n4\n5\n6\n7\n8\n9\nten",
     "@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-ten\n\\ No newline at end of file\n+10\n\\ No newline at end of file\n",
     "one\n2\n3\n4\n5\n6\n7\n8\n9\n10"},
    {"CRLF lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     "one\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nten\r\n", "@@ -7,4 +7,4 @@\n 7\r\n 8\r\n 9\r\n-ten\r\n+10\r\n",
     "one\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"},
};

TEST(WorkspaceRevertHunk, PutsBackOneHunkByteForByte) {
    for (const auto& c : kCases) {
        TempFolder dir;
        TestHost host{dir.path()};
        // The workspace lies below the repository's top, as the review's relative names expect.
        sh(dir.path(), "git init -q; mkdir -p ws/src");
        write_file(dir / "ws/src/f.txt", c.committed);
        sh(dir.path(), "git add -A; git commit -qm i");
        write_file(dir / "ws/src/f.txt", c.changed);
        auto reverted = workspace_revert_hunk(host.ctx, dir / "ws", "src/f.txt", c.hunk);
        ASSERT_TRUE(reverted.ok()) << c.name << ": " << reverted.error();
        EXPECT_EQ(read_file(dir / "ws/src/f.txt"), c.after) << c.name;
    }
}

// A staged change leaves the index as well, so committing does not bring the hunk back.
TEST(WorkspaceRevertHunk, StagedHunkLeavesTheIndexToo) {
    TempFolder dir;
    TestHost host{dir.path()};
    sh(dir.path(),
       "git init -q; printf 'a\\nb\\n' > f.txt; git add -A; git commit -qm i; printf 'A\\nb\\n' > f.txt; git add "
       "f.txt");
    ASSERT_TRUE(workspace_revert_hunk(host.ctx, dir.path(), "f.txt", "@@ -1,2 +1,2 @@\n-A\n+a\n b\n").ok());
    EXPECT_EQ(read_file(dir / "f.txt"), "a\nb\n");
    sh(dir.path(), "git diff --cached --quiet");
}

// A hunk that no longer fits the file (changed since the diff was read) changes nothing.
TEST(WorkspaceRevertHunk, StaleHunkFailsAndChangesNothing) {
    TempFolder dir;
    TestHost host{dir.path()};
    sh(dir.path(), "git init -q; printf 'a\\nb\\n' > f.txt; git add -A; git commit -qm i; printf 'X\\nb\\n' > f.txt");
    auto reverted = workspace_revert_hunk(host.ctx, dir.path(), "f.txt", "@@ -1,2 +1,2 @@\n-A\n+a\n b\n");
    ASSERT_FALSE(reverted.ok());
    EXPECT_EQ(reverted.error().rfind("无法还原此块：", 0), 0u) << reverted.error();
    EXPECT_EQ(read_file(dir / "f.txt"), "X\nb\n");
}

// Only one hunk of the named file ever reaches git: anything that could name another file,
// or run past its counts into a second patch, is refused before git runs.
TEST(WorkspaceRevertHunk, RefusesAnythingButOneHunk) {
    const char* refused[] = {
        "",
        "-a\n+b\n",
        "@@ -1 +1 @@\n-a\n+b",
        "@@ -1 +1 @@\n-a\n+b\n--- a/other\n+++ b/other\n@@ -0,0 +1 @@\n+x\n",
        "@@ -1,2 +1,2 @@\n-a\n+b\n",
        "diff --git a/f b/f\n@@ -1 +1 @@\n-a\n+b\n",
        "@@ -1 +1 @@\n-a\n\n+b\n",
    };
    for (const char* hunk : refused) EXPECT_FALSE(single_hunk_patch("f.txt", hunk).ok()) << hunk;
    EXPECT_EQ(*single_hunk_patch("a b/\"q\".txt", "@@ -1 +1 @@\n-a\n+b\n"),
              "diff --git \"a/a b/\\\"q\\\".txt\" \"b/a b/\\\"q\\\".txt\"\n--- \"a/a b/\\\"q\\\".txt\"\n"
              "+++ \"b/a b/\\\"q\\\".txt\"\n@@ -1 +1 @@\n-a\n+b\n");

    TempFolder dir;
    TestHost host{dir.path()};
    sh(dir.path(), "git init -q");
    EXPECT_FALSE(workspace_revert_hunk(host.ctx, dir.path(), "../f.txt", "@@ -1 +1 @@\n-a\n+b\n").ok());
}

}  // namespace
}  // namespace corvane::workspace
