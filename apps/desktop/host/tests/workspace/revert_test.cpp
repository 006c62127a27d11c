#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/workspace/hunk_revert.hpp"
#include "lib/workspace/revert.hpp"
#include "lib/workspace/review.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::read_file;
using testing::ScopedDataHome;
using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

namespace fs = std::filesystem;

class WorkspaceRevert : public ::testing::Test {
protected:
    // Leaves one change of each kind: src/a.txt staged and then edited again, keep.txt deleted,
    // new.txt untracked, added.txt staged without a commit. The edited outside.txt lies above the
    // workspace and must survive untouched.
    void SetUp() override {
        sh(dir.path(),
           "git init -q -b main; mkdir -p ws/src; printf '1\\n2\\n' > ws/src/a.txt; printf 'k\\n' > ws/keep.txt\n"
           "printf 'o\\n' > outside.txt; git add -A; git commit -qm i\n"
           "printf 'changed\\n' > ws/src/a.txt; git add ws/src/a.txt; printf 'more\\n' >> ws/src/a.txt\n"
           "rm ws/keep.txt; printf 'new\\n' > ws/new.txt; printf 'added\\n' > ws/added.txt; git add ws/added.txt\n"
           "printf 'o2\\n' >> outside.txt");
    }
    // Reads from the trash's "files" folder under the redirected data home, so a test sees what
    // was moved without touching the user's trash.
    std::string trashed(const std::string& name) { return read_file(dir / ("data/Trash/files/" + name)); }

    // The order of these members matters: the data home, host and workspace path are built from
    // `dir`, which must exist first and is destroyed last.
    TempFolder dir;
    ScopedDataHome data{dir / "data"};
    TestHost host{dir.path()};
    std::string ws = dir / "ws";
};

TEST_F(WorkspaceRevert, TrackedFilesReturnToTheirCommittedState) {
    for (const char* file : {"src/a.txt", "keep.txt"}) ASSERT_TRUE(workspace_revert(host.ctx, ws, file).ok()) << file;
    EXPECT_EQ(read_file(ws + "/src/a.txt"), "1\n2\n");
    EXPECT_EQ(read_file(ws + "/keep.txt"), "k\n");
    // The review has to list just the two new files. Had the staged edit of a.txt stayed in the
    // index, it would still show up here although the work tree is right.
    const auto files = (*workspace_review(host.ctx, ws))["files"];
    EXPECT_EQ(files, Json::parse(R"([{"path":"added.txt","status":"A","added":1,"removed":0},
                                      {"path":"new.txt","status":"??","added":1,"removed":0}])"));
    EXPECT_EQ(read_file(dir / "outside.txt"), "o\no2\n");
}

// A file with no committed state is moved to the trash, whether git knows it or not.
TEST_F(WorkspaceRevert, NewFilesGoToTheTrash) {
    for (const char* file : {"new.txt", "added.txt"}) {
        auto reverted = workspace_revert(host.ctx, ws, file);
        ASSERT_TRUE(reverted.ok()) << file << ": " << reverted.error();
        EXPECT_FALSE(fs::exists(ws + "/" + file)) << file;
    }
    EXPECT_EQ(trashed("new.txt"), "new\n");
    EXPECT_EQ(trashed("added.txt"), "added\n");
    EXPECT_EQ((*workspace_review(host.ctx, ws))["files"].size(), 2u);  // a.txt and keep.txt remain
}

// A folder is undone file by file, each by its own state; nothing is deleted without the trash.
TEST_F(WorkspaceRevert, AFolderRevertsEachFileByItsOwnState) {
    // The commit names "dir" as its path, so the changes the fixture staged elsewhere stay
    // uncommitted. Afterwards the folder holds an edited, an unchanged, a deleted, a staged and an
    // untracked file.
    sh(ws,
       "mkdir dir; printf 'c\\n' > dir/changed; printf 'u\\n' > dir/unchanged; printf 'd\\n' > dir/deleted\n"
       "git add dir; git commit -qm dir dir; printf 'c2\\n' > dir/changed; rm dir/deleted\n"
       "printf 's\\n' > dir/staged; git add dir/staged; printf 'n\\n' > dir/untracked");
    ASSERT_TRUE(workspace_revert(host.ctx, ws, "dir").ok());

    struct Row {
        const char* file;
        const char* in_folder;  // nullptr: gone
        const char* in_trash;   // nullptr: not there (reads as "")
    };
    for (const Row& row :
         {Row{"changed", "c\n", nullptr}, Row{"unchanged", "u\n", nullptr}, Row{"deleted", "d\n", nullptr},
          Row{"staged", nullptr, "s\n"}, Row{"untracked", nullptr, "n\n"}}) {
        const std::string file = ws + "/dir/" + row.file;
        if (row.in_folder) {
            EXPECT_EQ(read_file(file), row.in_folder) << row.file;
        } else {
            EXPECT_FALSE(fs::exists(file)) << row.file;
        }
        // Also checks the files with a committed state: their edits are overwritten in place, and
        // no copy may turn up in the trash.
        EXPECT_EQ(trashed(row.file), row.in_trash ? row.in_trash : "") << row.file;
    }
    // Nothing below "dir/" may be left as a change, which also requires the entry of the staged
    // file to be gone from the index.
    for (const auto& changed : (*workspace_review(host.ctx, ws))["files"]) {
        EXPECT_FALSE(changed["path"].get<std::string>().starts_with("dir/")) << changed;
    }
}

TEST_F(WorkspaceRevert, NothingOutsideTheWorkspaceIsTouched) {
    fs::create_symlink(dir.path(), ws + "/link");
    // The empty name, "." and "src/.." all mean the workspace itself, which is refused as well.
    // "link/outside.txt" looks local but passes through a link to the parent folder.
    for (const char* file : {"../outside.txt", "/etc/hostname", "", ".", "src/..", "link/outside.txt"}) {
        auto reverted = workspace_revert(host.ctx, ws, file);
        ASSERT_FALSE(reverted.ok()) << file;
        EXPECT_EQ(reverted.error(), "无法还原文件：文件不在工作区内") << file;
    }
    EXPECT_EQ(read_file(dir / "outside.txt"), "o\no2\n");
    // A name that matches as a wildcard reverts only the file of that very name.
    EXPECT_TRUE(workspace_revert(host.ctx, ws, "*.txt").ok());
    EXPECT_TRUE(fs::exists(ws + "/new.txt"));
    // As a git pattern, "*.txt" would match across folders and reach src/a.txt, so its staged and
    // unstaged edits still being there shows the name was taken literally.
    EXPECT_EQ(read_file(ws + "/src/a.txt"), "changed\nmore\n");
}

TEST_F(WorkspaceRevert, AFileWithoutATrashIsKept) {
    // No trash can be made where XDG_DATA_HOME cannot be created: the file must stay.
    write_file(dir / "blocker", "");
    // "blocker" is a plain file, so no folder can be made below it. This second override replaces
    // the fixture's working data home until the test ends.
    ScopedDataHome unusable(dir / "blocker/data");
    auto reverted = workspace_revert(host.ctx, ws, "new.txt");
    ASSERT_FALSE(reverted.ok());
    EXPECT_EQ(reverted.error().rfind("无法移到回收站：", 0), 0u) << reverted.error();
    EXPECT_EQ(read_file(ws + "/new.txt"), "new\n");
}

// Links that point out of the workspace. git and the trash replace or move a link itself, never
// what it points to, so a link is undone as a link; a file reached through a linked folder, or a
// hunk of a file whose real target lies outside, is refused before anything is written.
TEST(WorkspaceRevertLinks, NothingIsWrittenThroughALinkOut) {
    enum class Undo { File, Hunk };
    struct Row {
        const char* name;
        Undo undo;
        const char* steps;  // in the workspace, after the commit
        const char* file;
        const char* error;     // nullptr: undone
        const char* ws_after;  // once undone, the file's content; nullptr: gone
    };
    const Row rows[] = {
        {"a file replaced by a link out is restored as a file", Undo::File,
         "rm t.txt; ln -s ../outside/secret.txt t.txt", "t.txt", nullptr, "1\n2\n"},
        {"a new link out goes to the trash as the link", Undo::File, "ln -s ../outside/secret.txt new.txt", "new.txt",
         nullptr, nullptr},
        {"a folder replaced by a link out is refused", Undo::File, "rm -r d; ln -s ../outside/folder d", "d",
         "无法还原文件：文件不在工作区内", nullptr},
        {"a hunk of a link out is refused", Undo::Hunk, "rm t.txt; ln -s ../outside/secret.txt t.txt", "t.txt",
         "无法还原此块：链接指向工作区外", nullptr},
        {"a hunk below a folder linked out is refused", Undo::Hunk, "rm -r d; ln -s ../outside/folder d", "d/f",
         "无法还原此块：文件不在工作区内", nullptr},
    };
    for (const Row& row : rows) {
        TempFolder dir;
        ScopedDataHome data{dir / "data"};
        TestHost host{dir.path()};
        sh(dir.path(),
           "mkdir -p outside/folder ws/d; printf 's\\n' > outside/secret.txt; printf 'o\\n' > outside/folder/f\n"
           "cd ws; git init -q; printf '1\\n2\\n' > t.txt; printf 'o\\n' > d/f; git add -A; git commit -qm i\n" +
               std::string(row.steps));
        const std::string ws = dir / "ws";
        auto undone = row.undo == Undo::File ? workspace_revert(host.ctx, ws, row.file)
                                             : workspace_revert_hunk(host.ctx, ws, row.file, "@@ -1 +1 @@\n-s\n+x\n");
        const std::string file = ws + "/" + row.file;
        if (row.error) {
            ASSERT_FALSE(undone.ok()) << row.name;
            EXPECT_EQ(undone.error(), row.error) << row.name;
        } else if (row.ws_after) {
            ASSERT_TRUE(undone.ok()) << row.name << ": " << undone.error();
            EXPECT_FALSE(fs::is_symlink(file)) << row.name;
            EXPECT_EQ(read_file(file), row.ws_after) << row.name;
        } else {
            ASSERT_TRUE(undone.ok()) << row.name << ": " << undone.error();
            EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << row.name;
            EXPECT_TRUE(fs::is_symlink(dir / "data/Trash/files/new.txt")) << row.name;
        }
        EXPECT_EQ(read_file(dir / "outside/secret.txt"), "s\n") << row.name;
        EXPECT_EQ(read_file(dir / "outside/folder/f"), "o\n") << row.name;
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir / "outside"), {}), 3) << row.name;
    }
}

}  // namespace
}  // namespace corvane::workspace
