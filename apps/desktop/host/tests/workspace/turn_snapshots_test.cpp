#include "lib/workspace/turn_snapshots.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// A turn that writes two files (one in a new folder) and edits a third, with bytes a careless
// copy would change: CRLF, no final newline, a zero byte.
class TurnSnapshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        fs::create_directories(ws);
        if (GetParam())
            sh(ws, "git init -q; printf 'ignored/\\n' > .gitignore; git add -A; git commit -qm i --allow-empty");
        write_file(ws + "/edited.txt", "one\r\ntwo\r\nthree");
        write_file(ws + "/ignored/cache.bin", "x");
        write_file(ws + "/large.bin", std::string(kSnapshotFileLimit + 1, 'L'));
        before_tree = (*turn_snapshot(host.ctx, ws))["tree"];

        write_file(ws + "/edited.txt", "one\r\nTWO\r\nthree\r\nfour");
        write_file(ws + "/new.txt", "fresh\n");
        write_file(ws + "/deep/er/data.bin", std::string("a\0b", 3));
        after_tree = (*turn_snapshot(host.ctx, ws))["tree"];
        ASSERT_TRUE(turn_record(host.ctx, ws, "msg_turn1", before_tree, after_tree).ok());
    }

    TempFolder dir;
    ScopedDataHome data{dir / "data"};
    TestHost host{dir.path()};
    std::string ws = dir / "ws";
    std::string before_tree;
    std::string after_tree;
};

TEST_P(TurnSnapshots, UndoAndRedoPutEveryFileBackByteForByte) {
    auto changes = turn_changes(host.ctx, ws, "msg_turn1", TurnDirection::Undo);
    ASSERT_TRUE(changes.ok()) << changes.error();
    EXPECT_EQ((*changes)["files"], Json::parse(R"([
        {"path":"deep/er/data.bin","status":"added","added":0,"removed":0,"changed_since":false},
        {"path":"edited.txt","status":"modified","added":3,"removed":2,"changed_since":false},
        {"path":"new.txt","status":"added","added":1,"removed":0,"changed_since":false}])"));
    EXPECT_EQ((*changes)["skipped"], Json::parse(R"(["large.bin"])"));

    ASSERT_TRUE(turn_apply(host.ctx, ws, "msg_turn1", TurnDirection::Undo).ok());
    EXPECT_EQ(read_file(ws + "/edited.txt"), "one\r\ntwo\r\nthree");
    EXPECT_FALSE(fs::exists(ws + "/new.txt"));
    EXPECT_FALSE(fs::exists(ws + "/deep/er/data.bin"));
    // What the turn made is taken away into the trash, never deleted.
    EXPECT_EQ(read_file(dir / "data/Trash/files/new.txt"), "fresh\n");
    EXPECT_EQ(read_file(dir / "data/Trash/files/data.bin"), std::string("a\0b", 3));
    EXPECT_TRUE(fs::exists(ws + "/ignored/cache.bin"));
    EXPECT_EQ(fs::file_size(ws + "/large.bin"), kSnapshotFileLimit + 1);

    ASSERT_TRUE(turn_apply(host.ctx, ws, "msg_turn1", TurnDirection::Redo).ok());
    EXPECT_EQ(read_file(ws + "/edited.txt"), "one\r\nTWO\r\nthree\r\nfour");
    EXPECT_EQ(read_file(ws + "/new.txt"), "fresh\n");
    EXPECT_EQ(read_file(ws + "/deep/er/data.bin"), std::string("a\0b", 3));
    // A plain folder stays one: the store lives in the app's data folder.
    EXPECT_EQ(fs::exists(ws + "/.git"), GetParam());
}

// Files another conversation's turn changed too are left as they are when the user keeps them.
TEST_P(TurnSnapshots, KeptFilesStayAsTheyAre) {
    const std::vector<std::string> keep{"edited.txt"};
    auto applied = turn_apply(host.ctx, ws, "msg_turn1", TurnDirection::Undo, keep);
    ASSERT_TRUE(applied.ok()) << applied.error();
    EXPECT_EQ(read_file(ws + "/edited.txt"), "one\r\nTWO\r\nthree\r\nfour");
    EXPECT_FALSE(fs::exists(ws + "/new.txt"));
    EXPECT_FALSE(fs::exists(dir / "data/Trash/files/edited.txt"));
    // Put back the same way, the kept file is still not touched.
    ASSERT_TRUE(turn_apply(host.ctx, ws, "msg_turn1", TurnDirection::Redo, keep).ok());
    EXPECT_EQ(read_file(ws + "/new.txt"), "fresh\n");
    EXPECT_EQ(read_file(ws + "/edited.txt"), "one\r\nTWO\r\nthree\r\nfour");
}

// An edit of the user's after the turn is named, and its version is in the trash afterwards.
TEST_P(TurnSnapshots, AnEditMadeSinceIsNamedAndKeptInTheTrash) {
    write_file(ws + "/new.txt", "mine\n");
    auto changes = turn_changes(host.ctx, ws, "msg_turn1", TurnDirection::Undo);
    ASSERT_TRUE(changes.ok()) << changes.error();
    for (const auto& f : (*changes)["files"]) EXPECT_EQ(f["changed_since"], f["path"] == "new.txt") << f.dump();

    ASSERT_TRUE(turn_apply(host.ctx, ws, "msg_turn1", TurnDirection::Undo).ok());
    EXPECT_FALSE(fs::exists(ws + "/new.txt"));
    EXPECT_EQ(read_file(dir / "data/Trash/files/new.txt"), "mine\n");
    // Redo puts the turn's version back beside nothing of the user's to lose.
    ASSERT_TRUE(turn_apply(host.ctx, ws, "msg_turn1", TurnDirection::Redo).ok());
    EXPECT_EQ(read_file(ws + "/new.txt"), "fresh\n");
}

TEST_P(TurnSnapshots, AnUnknownTurnIsRefused) {
    for (const char* key : {"msg_other", "../x", ""}) {
        auto applied = turn_apply(host.ctx, ws, key, TurnDirection::Undo);
        ASSERT_FALSE(applied.ok()) << key;
        EXPECT_EQ(applied.error(), "无法撤销更改：这一轮的快照已不在");
    }
}

// Turns that move git directories and ignored files about, and repositories inside the
// workspace. Undo loses nothing: each file is back, still in place, or in the trash, and the
// answer names what undo cannot put back.
TEST(TurnSnapshotsUndo, LosesNothingAndNamesWhatItCannotPutBack) {
    struct Case {
        const char* name;
        const char* before;  // shell steps in the workspace before the turn
        const char* turn;    // the turn's own steps
        const char* changes;  // the answer's files (path: status) and notes
        std::vector<std::pair<std::string, std::string>> in_place;  // after undo
        std::vector<std::pair<std::string, std::string>> in_trash;
    };
    const std::vector<Case> cases = {
        {"a moved .git",
         "git init -q; echo v1 > a.txt; git add -A; git commit -qm one; echo v2 > a.txt; git commit -qam two",
         "mv .git .git-moved; echo v3 > a.txt",
         R"({"files":["a.txt: modified"],"git_dirs":[{"moved_to":".git-moved","path":".git"}],"ignored_gone":[],"kept":[],"moved_back":[]})",
         {{"a.txt", "v2\n"}, {".git-moved/HEAD", "ref: refs/heads/master\n"}},
         {}},
        {"a .git moved to an ignored name",
         "git init -q; printf '*.old/\\n' > .gitignore; git add -A; git commit -qm one",
         "mv .git .git.old",
         R"({"files":[],"git_dirs":[{"moved_to":".git.old","path":".git"}],"ignored_gone":[],"kept":[],"moved_back":[]})",
         {{".git.old/HEAD", "ref: refs/heads/master\n"}},
         {}},
        {"an ignored file moved to a name not ignored", "printf '.env\\n' > .gitignore; echo SECRET=1 > .env",
         "mv .env env.backup",
         R"({"files":["env.backup: added"],"git_dirs":[],"ignored_gone":[],"kept":[],
             "moved_back":[{"from":"env.backup","to":".env"}]})",
         {{".env", "SECRET=1\n"}},
         {}},
        {"an ignored file moved and changed", "printf '.env\\n' > .gitignore; echo SECRET=1 > .env",
         "mv .env env.backup; echo MORE=2 >> env.backup",
         R"({"files":["env.backup: added"],"git_dirs":[],"ignored_gone":[".env"],"kept":[],"moved_back":[]})",
         {{".gitignore", ".env\n"}},
         {{"env.backup", "SECRET=1\nMORE=2\n"}}},
        {"a repository inside, with commits",
         "mkdir lib; cd lib; git init -q; echo x1 > x; git add x; git commit -qm x",
         "echo x2 > lib/x; echo n > lib/n",
         R"({"files":["lib/n: added","lib/x: modified"],"git_dirs":[],"ignored_gone":[],"kept":[],"moved_back":[]})",
         {{"lib/x", "x1\n"}, {"lib/.git/HEAD", "ref: refs/heads/master\n"}},
         {{"n", "n\n"}}},
        {"a repository inside, without a commit", "mkdir e; cd e; git init -q; echo y1 > y", "echo y2 > e/y",
         R"({"files":["e/y: modified"],"git_dirs":[],"ignored_gone":[],"kept":[],"moved_back":[]})",
         {{"e/y", "y1\n"}},
         {}},
        {"a repository the turn made",
         "echo k > keep.txt",
         "mkdir c; cd c; git init -q; echo c > c.txt; git add -A; git commit -qm c",
         R"({"files":[],"git_dirs":[],"ignored_gone":[],"kept":["c"],"moved_back":[]})",
         {{"c/c.txt", "c\n"}, {"c/.git/HEAD", "ref: refs/heads/master\n"}},
         {}},
        {"a folder of ignored files where a file was", "printf '*.log\\n' > .gitignore; echo n1 > notes",
         "rm notes; mkdir notes; echo log > notes/run.log",
         R"({"files":["notes: deleted"],"git_dirs":[],"ignored_gone":[],"kept":[],"moved_back":[]})",
         {{"notes", "n1\n"}},
         {{"notes/run.log", "log\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ScopedDataHome data{dir / "data"};
        TestHost host{dir.path()};
        const std::string ws = dir / "ws";
        fs::create_directories(ws);
        sh(ws, c.before);
        auto before = turn_snapshot(host.ctx, ws);
        ASSERT_TRUE(before.ok()) << before.error();
        sh(ws, c.turn);
        auto after = turn_snapshot(host.ctx, ws);
        ASSERT_TRUE(after.ok()) << after.error();
        ASSERT_TRUE(turn_record(host.ctx, ws, "msg_t", (*before)["tree"], (*after)["tree"]).ok());

        auto changes = turn_changes(host.ctx, ws, "msg_t", TurnDirection::Undo);
        ASSERT_TRUE(changes.ok()) << changes.error();
        Json seen = *changes;
        seen.erase("skipped");
        Json files = Json::array();
        for (const auto& f : seen["files"]) files.push_back(f["path"].get<std::string>() + ": " + f["status"].get<std::string>());
        seen["files"] = files;
        EXPECT_EQ(seen, Json::parse(c.changes));

        auto applied = turn_apply(host.ctx, ws, "msg_t", TurnDirection::Undo);
        ASSERT_TRUE(applied.ok()) << applied.error();
        for (const auto& [file, text] : c.in_place) EXPECT_EQ(read_file(ws + "/" + file), text) << file;
        for (const auto& [file, text] : c.in_trash) EXPECT_EQ(read_file(dir / ("data/Trash/files/" + file)), text) << file;
        if (c.in_trash.empty()) {
            EXPECT_FALSE(fs::exists(dir / "data/Trash/files"));
        }
    }
}

// A folder the turn made, replaced since by a link out of the workspace: undo takes nothing from
// where the link points.
TEST(TurnSnapshotsUndo, TakesNothingBehindALinkOut) {
    TempFolder dir;
    ScopedDataHome data{dir / "data"};
    TestHost host{dir.path()};
    const std::string ws = dir / "ws";
    fs::create_directories(ws);
    const auto before = turn_snapshot(host.ctx, ws);
    sh(ws, "mkdir d; echo n > d/n.txt");
    const auto after = turn_snapshot(host.ctx, ws);
    ASSERT_TRUE(turn_record(host.ctx, ws, "msg_t", (*before)["tree"], (*after)["tree"]).ok());
    sh(ws, "rm -r d; mkdir ../outside; echo keep > ../outside/n.txt; ln -s ../outside d");

    auto applied = turn_apply(host.ctx, ws, "msg_t", TurnDirection::Undo);
    ASSERT_TRUE(applied.ok()) << applied.error();
    EXPECT_EQ(read_file(dir / "outside/n.txt"), "keep\n");
    EXPECT_FALSE(fs::exists(dir / "data/Trash/files"));
}

INSTANTIATE_TEST_SUITE_P(GitOrNot, TurnSnapshots, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InARepository" : "InAPlainFolder"; });

// What a snapshot costs per turn in a folder of 10,000 files: the first one reads every file,
// the ones after it only what changed. Printed, not asserted: a figure for the notes.
TEST(TurnSnapshotCost, TenThousandFiles) {
    if (!std::getenv("CORVANE_SNAPSHOT_COST")) GTEST_SKIP() << "set CORVANE_SNAPSHOT_COST=1 to measure";
    TempFolder dir;
    TestHost host{dir.path()};
    const std::string ws = dir / "ws";
    for (int i = 0; i < 10000; ++i) {
        write_file(ws + "/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt",
                   "file " + std::to_string(i) + "\n" + std::string(2000, 'x') + "\n");
    }
    const auto time = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(turn_snapshot(host.ctx, ws).ok());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const double first = time();
    write_file(ws + "/d5/f500.txt", "changed\n");
    const double next = time();
    const double again = time();
    std::uintmax_t store = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "app/snapshots")) {
        if (entry.is_regular_file()) store += entry.file_size();
    }
    std::printf("snapshot of 10,000 files: first %.0f ms, after one edit %.0f ms, unchanged %.0f ms; store %ju KiB\n",
                first, next, again, store / 1024);
}

}  // namespace
}  // namespace corvane::workspace
