/*
 * Tests how a workspace file becomes a diff text and how a folder becomes a git repository. Shell
 * commands and write_file first bring a temporary folder into a given state, then workspace_diff
 * or workspace_init_git runs against it through host.ctx. A tracked file gets git's own diff,
 * while for a new file the expected text is built from its content, with limits on size, zero
 * bytes and location. Failures come back as error text in the reply.
 */
#include <gtest/gtest.h>

#include "lib/workspace/diff.hpp"
#include "lib/workspace/init_git.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

TEST(WorkspaceDiff, SynthesisesANewFileDiffDroppingCarriageReturns) {
    TempFolder dir;
    TestHost host(dir.path());
    sh(dir.path(), "git init -q");
    // The lines end in three ways: CRLF, LF and nothing. The expected diff has a plain line feed
    // after each and no marker for the missing final newline, and the last line still counts,
    // giving +1,3.
    write_file(dir / "new.txt", "one\r\ntwo\nthree");
    auto diff = workspace_diff(host.ctx, dir.path(), "new.txt");
    ASSERT_TRUE(diff.ok()) << diff.error();
    EXPECT_EQ(diff->get<std::string>(),
              "diff --git a/new.txt b/new.txt\nnew file mode 100644\n--- /dev/null\n+++ b/new.txt\n"
              "@@ -0,0 +1,3 @@\n+one\n+two\n+three\n");

    write_file(dir / "empty.txt", "");
    // An empty file still gets a hunk header, with a count of 0 and no lines below it.
    EXPECT_EQ(workspace_diff(host.ctx, dir.path(), "empty.txt")->get<std::string>(),
              "diff --git a/empty.txt b/empty.txt\nnew file mode 100644\n--- /dev/null\n+++ b/empty.txt\n"
              "@@ -0,0 +1,0 @@\n");
}

TEST(WorkspaceDiff, GivesGitsDiffForATrackedFile) {
    TempFolder dir;
    TestHost host(dir.path());
    sh(dir.path(), "git init -q; echo a > f; git add f; git commit -qm i; echo b >> f");
    auto diff = workspace_diff(host.ctx, dir.path(), "f");
    ASSERT_TRUE(diff.ok());
    // Only the hunk is searched for, because git's header also holds an index line with object
    // hashes.
    EXPECT_NE(diff->get<std::string>().find("@@ -1 +1,2 @@\n a\n+b\n"), std::string::npos);

    // Without a commit, a staged file comes from the third try.
    TempFolder fresh;
    sh(fresh.path(), "git init -q; echo a > g; git add g");
    EXPECT_NE(workspace_diff(host.ctx, fresh.path(), "g")->get<std::string>().find("+a\n"), std::string::npos);
}

// Describes a file of size bytes, all 'x' except for an optional zero byte. zero_at is used as an
// index into that content, so it must be below size or npos.
struct BoundCase {
    const char* name;
    std::size_t size;
    std::size_t zero_at;  // npos: no zero byte
    const char* error;    // nullptr: a diff comes back
};

class NewFileBounds : public ::testing::TestWithParam<BoundCase> {};

// No repository is created here, so the content limits are tested on a file that git does not
// track.
TEST_P(NewFileBounds, AppliesTheSizeAndBinaryLimits) {
    TempFolder dir;
    TestHost host(dir.path());
    std::string bytes(GetParam().size, 'x');
    if (GetParam().zero_at != std::string::npos) bytes[GetParam().zero_at] = '\0';
    write_file(dir / "f", bytes);
    auto diff = workspace_diff(host.ctx, dir.path(), "f");
    if (GetParam().error) {
        ASSERT_FALSE(diff.ok());
        EXPECT_EQ(diff.error(), GetParam().error);
    } else {
        EXPECT_TRUE(diff.ok()) << diff.error();
    }
}

// The cases sit on both sides of each limit. 1048576 bytes (1024 * 1024) pass and one more is
// refused. A zero byte at offset 7999, the 8000th byte, makes the file binary, while one at offset
// 8000 goes unnoticed.
INSTANTIATE_TEST_SUITE_P(Diff, NewFileBounds,
                         ::testing::Values(BoundCase{"ExactlyOneMiB", 1048576, std::string::npos, nullptr},
                                           BoundCase{"OneByteMore", 1048577, std::string::npos, "文件过大，无法预览"},
                                           BoundCase{"ZeroAt7999", 9000, 7999, "二进制文件无法预览"},
                                           BoundCase{"ZeroAt8000", 9000, 8000, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkspaceDiff, UnreadableNewFileNamesTheCause) {
    TempFolder dir;
    TestHost host(dir.path());
    auto diff = workspace_diff(host.ctx, dir.path(), "missing.txt");
    ASSERT_FALSE(diff.ok());
    EXPECT_EQ(diff.error(), "无法读取文件：No such file or directory (os error 2)");
}

TEST(WorkspaceDiff, NeverReadsPastTheWorkspace) {
    TempFolder outside;
    write_file(outside / "secret.txt", "secret\n");
    TempFolder dir;
    TestHost host(dir.path());
    // The workspace is a subfolder of the repository, so being inside the repository is not
    // enough. One link leads to an outside folder, the other straight to an outside file.
    sh(dir.path(), "git init -q && mkdir ws && ln -s '" + outside.path() + "' ws/linked && ln -s '" +
                       (outside / "secret.txt") + "' ws/leak.txt");
    const std::string workspace = dir / "ws";
    const std::string outside_name = std::filesystem::path(outside.path()).filename().string();
    // The last name depends on how ".." is resolved: as plain text, linked/../X is ws/X, but
    // through the link it is X beside the outside folder, which is that folder itself.
    for (const std::string& file :
         std::vector<std::string>{"../../" + outside_name + "/secret.txt", outside / "secret.txt", "linked/secret.txt",
                                  "leak.txt", "linked/../" + outside_name + "/secret.txt"}) {
        auto diff = workspace_diff(host.ctx, workspace, file);
        // The streamed part is evaluated only when the assertion fails, which is exactly when diff
        // holds a value to dump.
        ASSERT_FALSE(diff.ok()) << file << " gave " << diff->dump();
        EXPECT_EQ(diff.error(), "无法读取文件：文件不在工作区内") << file;
    }
    // A plain file of the workspace, named with a leading "./", still works.
    write_file(dir / "ws/mine.txt", "mine\n");
    EXPECT_TRUE(workspace_diff(host.ctx, workspace, "./mine.txt").ok());
}

TEST(WorkspaceInitGit, CreatesARepositoryOrReportsGitsError) {
    TempFolder dir;
    TestHost host(dir.path());
    auto made = workspace_init_git(host.ctx, dir.path());
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_TRUE(made->is_null());
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".git"));

    auto missing = workspace_init_git(host.ctx, dir / "missing");
    ASSERT_FALSE(missing.ok());
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
    // git's message varies with the temporary path.
    EXPECT_EQ(missing.error().rfind("fatal: cannot change to", 0), 0u) << missing.error();
}

}  // namespace
}  // namespace corvane::workspace
