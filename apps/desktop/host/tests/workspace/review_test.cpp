/*
 * Runs the workspace review on throwaway repositories built by shell scripts and checks the
 * branch, the changed files with their status, and the added and removed line counts. Counts can
 * be taken in one batch or file by file, and the tests hold both ways to the same figures. Other
 * tests cover workspaces below the repository's top, unusual file names, links that lead out, and
 * programs named by the repository or found on PATH. A few replace the shared git program for
 * their own duration, which relies on the scoped helper restoring it.
 */
#include "lib/workspace/review.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "lib/workspace/diff.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/revert.hpp"
#include "lib/workspace/review.hpp"
#include "workspace/workspace_fixture.hpp"

namespace corvane::workspace {
namespace {

using testing::sh;
using testing::TempFolder;
using testing::TestHost;
using testing::write_file;

// Points the review at another git for one test.
class ScopedGit {
public:
    // The old program is copied in the initializer, before the body overwrites the shared value
    // that git_program() refers to. The destructor puts it back even when a failed ASSERT leaves
    // the test early.
    explicit ScopedGit(const std::string& program) : saved_(git_program()) { git_program() = program; }
    ~ScopedGit() { git_program() = saved_; }

private:
    std::string saved_;
};

TEST(WorkspaceReview, OutsideARepositoryAndWithoutGitAnswersNotGit) {
    TempFolder dir;
    TestHost host(dir.path());
    // The full reply for "not a repository". With no files there is nothing left to count, so
    // counted is true.
    const Json expected = Json::parse(R"({"is_git":false,"branch":"","files":[],"counted":true})");
    EXPECT_EQ(*workspace_review(host.ctx, dir.path()), expected);
    // A folder that does not exist gets the same answer as one without a repository, not an error.
    EXPECT_EQ(*workspace_review(host.ctx, dir / "missing"), expected);

    sh(dir.path(), "git init -q repo");
    // Inside the git directory there is no work tree: git answers "false" there and exits 0.
    EXPECT_EQ(*workspace_review(host.ctx, dir / "repo/.git"), expected);
    // From here on the review is pointed at a program that does not exist. The repository had to
    // be made and queried before this, and the same folder now answers as if it were not one.
    ScopedGit no_git(dir / "empty-bin/git");
    EXPECT_EQ(*workspace_review(host.ctx, dir / "repo"), expected);
}

// A folder first on PATH that an agent's command can write (a tool cache, as `pnpm setup` puts
// one there) holds a planted git: the review runs the system's git, never that one.
TEST(WorkspaceReview, APlantedGitFirstOnPathIsNotRun) {
    TempFolder dir;
    sh(dir.path(), "git init -q repo && echo a > repo/a.txt");
    // Instead of doing git's work, the planted script leaves a file named "ran", so that file
    // shows whether it was started.
    write_file(dir / "plant/git", "#!/bin/sh\necho planted > '" + (dir / "ran") + "'\n");
    // Without the execute permission a search of PATH would pass the script over, and the test
    // would prove nothing.
    std::filesystem::permissions(dir / "plant/git", std::filesystem::perms::owner_all);
    const char* saved = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string path = saved ? saved : "/usr/bin:/bin";
    ::setenv("PATH", (dir / "plant:" + path).c_str(), 1);
    // The host is created while the changed PATH is in force, so a lookup made at its creation
    // would meet the planted git as well.
    TestHost host(dir.path());
    auto review = workspace_review(host.ctx, dir / "repo");
    ::setenv("PATH", path.c_str(), 1);
    // PATH is already restored at this point: a failed ASSERT returns from the test at once and
    // would otherwise leave the changed value to later tests.
    ASSERT_TRUE(review.ok()) << review.error();
    // Shows that a working git did answer; without this, the missing "ran" file could also mean
    // that no git ran at all.
    EXPECT_EQ((*review)["is_git"], true);
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

// The expected files are compared as a whole list, order included. Each entry is the path, the
// status and the pair of added and removed lines.
struct ReviewCase {
    const char* name;
    const char* setup;  // shell steps in a fresh repository
    const char* branch;
    std::vector<ChangedFile> files;
};

class ReviewCases : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewCases, ReportsStatusAndCounts) {
    TempFolder dir;
    sh(dir.path(), std::string("git init -q -b main\n") + GetParam().setup);
    // The same repository is reviewed twice, so a case fails if either way of counting strays from
    // the expected figures.
    for (CountWay way : {CountWay::Batched, CountWay::OneByOne}) {
        auto review = review_workspace(dir.path(), way);
        ASSERT_TRUE(review.ok()) << review.error();
        EXPECT_TRUE(review->is_git);
        EXPECT_EQ(review->branch, GetParam().branch);
        EXPECT_EQ(review->files, GetParam().files) << (way == CountWay::Batched ? "batched" : "one by one");
    }
}

// Counts compare the work tree with HEAD. In ChangesInIndexAndWorkTree HEAD holds 1 2 3 and the
// file ends as 2 3 4, which gives one added and one removed. In WorkTreeBackToHead that comparison
// is empty, so the index (1 2) is compared with the file (1), which gives one removed. A last line
// without a newline still counts: "one\ntwo" is 2. A renamed file counts its lines as added, and a
// wholly untracked folder is one entry with no counts.
INSTANTIATE_TEST_SUITE_P(
    Git, ReviewCases,
    ::testing::Values(ReviewCase{"NoCommitsStagedFileCountsFromTheIndex",
                                 "printf 'a\\nb\\nc\\n' > a.txt; git add a.txt",
                                 "main",
                                 {{"a.txt", "A", {3, 0}}}},
                      ReviewCase{"RenameReportsTheNewPath",
                                 "printf '1\\n2\\n' > old.txt; git add .; git commit -qm i; git mv old.txt new.txt",
                                 "main",
                                 {{"new.txt", "R", {2, 0}}}},
                      // Status is read NUL-separated: an arrow in a name is part of the name.
                      ReviewCase{"ArrowInANameIsNotARename",
                                 "git commit -q --allow-empty -m i; printf 'x\\n' > 'a -> b'",
                                 "main",
                                 {{"a -> b", "??", {1, 0}}}},
                      ReviewCase{"RenameToANameWithAnArrow",
                                 "printf '1\\n' > 'c -> d'; git add .; git commit -qm i; git mv 'c -> d' 'e -> f'",
                                 "main",
                                 {{"e -> f", "R", {1, 0}}}},
                      ReviewCase{"BinaryFileCountsNothing",
                                 "printf 'a\\0b' > bin; git add .; git commit -qm i; printf 'c\\0d' > bin",
                                 "main",
                                 {{"bin", "M", {0, 0}}}},
                      ReviewCase{"UntrackedFilesCountTheirLines",
                                 "git commit -q --allow-empty -m i; printf 'one\\ntwo' > two.txt; : > empty.txt; "
                                 "mkdir -p folder; : > folder/inner; printf 'x\\r\\ny\\r\\n\\n' > crlf.txt",
                                 "main",
                                 {{"crlf.txt", "??", {3, 0}},
                                  {"empty.txt", "??", {0, 0}},
                                  {"folder/", "??", {0, 0}},
                                  {"two.txt", "??", {2, 0}}}},
                      ReviewCase{"DetachedHeadHasNoBranch",
                                 "echo a > a; git add a; git commit -qm 1; git checkout -q --detach; echo b >> a",
                                 "",
                                 {{"a", "M", {1, 0}}}},
                      ReviewCase{
                          "ChangesInIndexAndWorkTree",
                          "printf '1\\n2\\n3\\n' > f; git add f; git commit -qm i; echo 4 >> f; git add f; sed -i 1d f",
                          "main",
                          {{"f", "MM", {1, 1}}}},
                      // HEAD and the work tree agree, so the figures come from the second try.
                      ReviewCase{"WorkTreeBackToHead",
                                 "echo 1 > f; git add f; git commit -qm i; echo 2 >> f; git add f; echo 1 > f",
                                 "main",
                                 {{"f", "MM", {0, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The batched counts must be exactly the per-file tries, file for file, in the awkward cases.
TEST(WorkspaceReview, BatchedCountsEqualThePerFileTries) {
    // Ends with everything staged but not committed, so a scenario can commit it or go on without
    // any commit. The name star*.txt, read as a pattern, would also match stars.txt; the quotes,
    // spaces and non-ASCII letters are there for names that git may print in quoted form.
    const char* kBuildTree =
        "printf '1\\n2\\n3\\n' > plain.txt; printf '1\\n2\\n' > old.txt; printf 'a\\0b' > image.bin\n"
        "printf 'x\\n' > 'with space.txt'; printf 'x\\n' > 'quote\"d.txt'; printf 'x\\n' > '中文.txt'\n"
        "printf 'x\\n' > 'star*.txt'; printf 'x\\n' > 'stars.txt'; mkdir -p sub/deep; printf 'q\\n' > sub/deep/f\n"
        "printf 'x\\n' > typechange; printf 'x\\n' > '\"lead.txt'; printf '1\\n' > 'back to head.txt'; git add -A\n";
    // star*.txt gains one line and stars.txt two, so figures mixed up between them would show. The
    // file typechange becomes a folder of the same name with a file inside. "back to head.txt" is
    // staged with a second line and then written back to its first content, so it differs from the
    // index but not from HEAD.
    const char* kChangeTree =
        "git mv old.txt renamed.txt; printf 'c\\0d\\0e' > image.bin; printf 'x\\ny\\n' > 'with space.txt'\n"
        "printf 'y\\n' >> 'quote\"d.txt'; printf 'y\\n' >> '中文.txt'; printf 'y\\n' >> 'star*.txt'\n"
        "printf 'z\\nz\\n' >> stars.txt; printf 'staged\\n' > staged.txt; git add staged.txt plain.txt\n"
        "printf 'w\\n' >> sub/deep/f; printf '4\\n' >> plain.txt; git rm -q -f typechange; mkdir typechange\n"
        "printf 't\\n' > typechange/inside; git add typechange/inside; printf 'n\\n' > untracked.txt\n"
        "printf 'y\\n' >> '\"lead.txt'; printf '2\\n' >> 'back to head.txt'; git add 'back to head.txt'\n"
        "printf '1\\n' > 'back to head.txt'\n";

    struct Repo {
        const char* name;
        std::string script;
        const char* workspace;  // relative folder the review runs in
    };
    // In the subfolder scenario ws-sibling.txt begins with the workspace's name without lying in
    // it. In the conflict scenario both branches change the file "both" in different ways; git
    // merge then exits with a failure, which "|| true" keeps from becoming the script's.
    const Repo repos[] = {
        {"with commits", std::string(kBuildTree) + "git commit -qm i\n" + kChangeTree, "."},
        {"without commits", std::string(kBuildTree) + kChangeTree, "."},
        // The workspace is a folder of a larger repository with changes of its own around it.
        {"from a subfolder",
         std::string("mkdir ws; echo o > outside.txt; echo o > ws-sibling.txt; cd ws\n") + kBuildTree +
             "git commit -qm i\n" + kChangeTree + "cd ..; echo more >> outside.txt; echo n > new-outside.txt\n",
         "ws"},
        {"in a merge conflict",
         std::string(kBuildTree) + "printf '1\\n' > both; git add -A; git commit -qm i; git checkout -qb other\n" +
             "printf '2\\n' > both; git commit -qam o; git checkout -q main; printf '3\\n3\\n' > both\n" +
             "git commit -qam m; git merge -q other >/dev/null 2>&1 || true\n" + kChangeTree,
         "."},
    };
    for (const auto& repo : repos) {
        SCOPED_TRACE(repo.name);
        TempFolder dir;
        sh(dir.path(), "git init -q -b main\n" + repo.script);
        std::string folder = dir / repo.workspace;
        auto batched = review_workspace(folder, CountWay::Batched);
        auto one_by_one = review_workspace(folder, CountWay::OneByOne);
        // Both results are dereferenced below, so the test has to stop here if either review
        // failed.
        ASSERT_TRUE(batched.ok() && one_by_one.ok());
        // Two empty lists would also be equal; the lower bound makes sure that there is something
        // to compare.
        EXPECT_GE(batched->files.size(), 10u);
        // The comparison is on the JSON text, so the order of files must agree too. The
        // indentation puts the fields on separate lines, which makes a mismatch easier to find in
        // the output.
        EXPECT_EQ(review_to_json(*batched).dump(1), review_to_json(*one_by_one).dump(1));
    }
}

// A workspace inside a repository sees only its own changes, named from the workspace, with the
// figures and diffs of those files.
TEST(WorkspaceReview, AWorkspaceBelowTheRepositoryTopReviewsOnlyItself) {
    TempFolder dir;
    sh(dir.path(),
       "git init -q -b main; mkdir -p app/src lib; printf '1\\n2\\n' > app/src/a.txt; echo x > lib/x.txt\n"
       "echo r > root.txt; git add -A; git commit -qm i\n"
       "printf '1\\n3\\n4\\n' > app/src/a.txt; printf 'n\\nn\\n' > app/new.txt; echo y >> lib/x.txt\n"
       "echo r2 > root.txt; printf 'o\\n' > untracked-outside.txt");
    TestHost host(dir.path());
    const std::string workspace = dir / "app";
    // Going from 1 2 to 1 3 4 removes one line and adds two. The changes in lib, root.txt and
    // untracked-outside.txt must not appear, and the app/ prefix is dropped from the paths.
    EXPECT_EQ(*workspace_review(host.ctx, workspace), Json::parse(R"({"is_git":true,"branch":"main","files":[
        {"path":"src/a.txt","status":"M","added":2,"removed":1},
        {"path":"new.txt","status":"??","added":2,"removed":0}],"counted":true})"));

    auto diff = workspace_diff(host.ctx, workspace, "src/a.txt");
    ASSERT_TRUE(diff.ok()) << diff.error();
    // The first 32 characters are enough to show that the header names src/a.txt from the
    // workspace and not app/src/a.txt from the repository's top.
    EXPECT_EQ(diff->get<std::string>().substr(0, 32), "diff --git a/src/a.txt b/src/a.t");
    EXPECT_NE(diff->get<std::string>().find("+++ b/src/a.txt\n"), std::string::npos);

    // A workspace git does not track at all (a new folder in a home folder that is a repository)
    // lists its files, not itself.
    sh(dir.path(), "mkdir -p fresh/deep; printf 'a\\n' > fresh/one.txt; printf 'b\\nc\\n' > fresh/deep/two.txt");
    // Seen from the top, this folder would be the single entry fresh/. Reviewed as the workspace,
    // it lists the files inside, even those a level deeper.
    EXPECT_EQ((*workspace_review(host.ctx, dir / "fresh"))["files"], Json::parse(R"([
        {"path":"deep/two.txt","status":"??","added":2,"removed":0},
        {"path":"one.txt","status":"??","added":1,"removed":0}])"));
}

TEST(WorkspaceReview, QuotedPathsNameTheRealFile) {
    TempFolder dir;
    sh(dir.path(),
       "git init -q; git commit -q --allow-empty -m i; printf 'x\\ny\\n' > 'a b.txt'; "
       "printf 'z\\n' > '\xe4\xb8\xad\xe6\x96\x87.txt'; printf 'q\\n' > 'q\"x.txt'");
    auto review = review_workspace(dir.path());
    ASSERT_TRUE(review.ok());
    // The number is checked on the list itself, because the map below would merge two entries with
    // the same path.
    ASSERT_EQ(review->files.size(), 3u);
    std::map<std::string, int> added;
    for (const auto& file : review->files) added[file.path] = static_cast<int>(file.counts.added);
    // The last name is written as its raw UTF-8 bytes. A path left in git's quoted form, with
    // octal escapes or a backslash before the quote, would not match.
    EXPECT_EQ(added,
              (std::map<std::string, int>{{"a b.txt", 2}, {"q\"x.txt", 1}, {"\xe4\xb8\xad\xe6\x96\x87.txt", 1}}));

    TestHost host(dir.path());
    auto diff = workspace_diff(host.ctx, dir.path(), "a b.txt");
    ASSERT_TRUE(diff.ok()) << diff.error();
    // The file is untracked, so there is no earlier content to compare with; its diff still has to
    // show its lines as added.
    EXPECT_NE(diff->get<std::string>().find("+y"), std::string::npos);
}

// A downloaded folder names programs in its own configuration and attributes; reviewing,
// diffing and reverting its files must run none of them.
TEST(WorkspaceReview, RunsNoProgramTheRepositoryNames) {
    TempFolder dir;
    // The marker lies beside the repository, not in it, so it could not turn up as one of the
    // changed files.
    const std::string marker = dir / "ran";
    // After leaving the marker the command passes its input through with cat, as a filter is
    // expected to do.
    const std::string program = "touch '" + marker + "'; cat";
    // The attributes and settings are written after the commit, so the setup's own add and commit
    // do not start the programs. They cover the file system monitor, both directions of a content
    // filter, a text converter and an external diff command.
    sh(dir.path(), "mkdir repo; cd repo; git init -q; printf 'a\\n' > f.txt; printf 'b\\n' > g.bin; git add .; "
                   "git commit -qm i; printf '*.txt filter=evil diff=conv\\n*.bin diff=ext\\n' > .gitattributes; "
                   "git config core.fsmonitor \"" + program + "\"; "
                   "git config filter.evil.clean \"" + program + "\"; "
                   "git config filter.evil.smudge \"" + program + "\"; git config filter.evil.required true; "
                   "git config diff.conv.textconv \"" + program + "\"; "
                   "git config diff.ext.command \"" + program + "\"; "
                   "printf 'c\\n' >> f.txt; printf 'd\\n' >> g.bin; touch -d 2001-01-01 f.txt");
    TestHost host(dir.path());
    const std::string repo = dir / "repo";
    auto review = workspace_review(host.ctx, repo);
    ASSERT_TRUE(review.ok()) << review.error();
    // The two edited files and .gitattributes, which was never added.
    EXPECT_EQ((*review)["files"].size(), 3u);
    // f.txt is tied to the filter and the text converter, g.bin to the external diff command, so
    // it takes both to cover the diff settings.
    for (const char* file : {"f.txt", "g.bin"}) {
        auto diff = workspace_diff(host.ctx, repo, file);
        ASSERT_TRUE(diff.ok()) << diff.error();
        EXPECT_NE(diff->get<std::string>().find("+"), std::string::npos) << file;
    }
    // Restoring a file writes committed content to the work tree, the step at which git would
    // apply the smudge filter.
    ASSERT_TRUE(workspace_revert(host.ctx, repo, "f.txt").ok());
    // Checked last, so one look covers the review, both diffs and the revert.
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a program named by the repository ran";
}

// An untracked link is counted by the file it points to only when that lies in the workspace too.
TEST(WorkspaceReview, AnUntrackedLinkOutIsListedButNotRead) {
    TempFolder dir;
    sh(dir.path(),
       "printf '1\\n2\\n3\\n' > outside.txt; git init -q ws; cd ws; printf 'a\\nb\\n' > a.txt\n"
       "ln -s a.txt in; ln -s ../outside.txt out");
    TestHost host(dir.path());
    // The link "in" takes the two lines of a.txt. "out" points to a file with three lines but
    // reports 0, and it is still listed as untracked.
    EXPECT_EQ((*workspace_review(host.ctx, dir / "ws"))["files"], Json::parse(R"([
        {"path":"a.txt","status":"??","added":2,"removed":0},
        {"path":"in","status":"??","added":2,"removed":0},
        {"path":"out","status":"??","added":0,"removed":0}])"));
}

TEST(WorkspaceReview, StatusFailureIsTheCommandsFailure) {
    TempFolder dir;
    // The few bytes of "broken" are shorter than the header of an index file, so git finds the
    // repository but fails when it reads the index.
    sh(dir.path(), "git init -q; echo broken > .git/index");
    TestHost host(dir.path());
    auto reply = workspace_review(host.ctx, dir.path());
    ASSERT_FALSE(reply.ok());
    // rfind with position 0 tests for a prefix: git's own message must come first, with nothing
    // put before it.
    EXPECT_EQ(reply.error().rfind("fatal: ", 0), 0u) << reply.error();
    EXPECT_NE(reply.error().find("index file smaller than expected"), std::string::npos) << reply.error();
}

// Found by the numstat fuzzer: "-z" output that ends inside a rename record ("3\t4\t" with no
// paths after it) made the reader cut past the end and throw. The records before the cut count.
TEST(WorkspaceReview, NumstatCutShortInsideARenameIsRead) {
    TempFolder dir;
    // In printf an octal escape takes at most three digits, so \0003 is a zero byte followed by
    // the digit 3. The output is one full record for a.txt, its terminator, and then "3\t4\t" with
    // no paths.
    write_file(dir / "bin/git", "#!/bin/sh\nprintf '1\\t2\\ta.txt\\0003\\t4\\t'\n");
    std::filesystem::permissions(dir / "bin/git", std::filesystem::perms::owner_all);
    ScopedGit fake_git(dir / "bin/git");
    // No repository is created, since the fake git prints the same bytes whatever it is asked. The
    // result has one entry for the one path requested, with 1 added and 2 removed from the
    // complete record.
    EXPECT_EQ(count_changes({dir.path(), dir / ".git", dir.path()}, {"a.txt"}), (std::vector<LineCounts>{{1, 2}}));
}

TEST(WorkspaceReview, ReplyCarriesTheRecordFieldsWithOrWithoutTheCounts) {
    TempFolder dir;
    sh(dir.path(), "git init -q -b trunk; printf 'a\\nb' > n.txt; printf 'x\\n' > t.txt; git add t.txt;"
                   "git -c user.name=t -c user.email=t@e commit -qm i; printf 'y\\n' >> t.txt");
    TestHost host(dir.path());
    // The changed tracked file comes before the untracked one, although n.txt sorts before t.txt.
    // The text "a\nb" counts as 2 lines.
    EXPECT_EQ(*workspace_review(host.ctx, dir.path()), Json::parse(R"({"is_git":true,"branch":"trunk","files":[
        {"path":"t.txt","status":"M","added":1,"removed":0},
        {"path":"n.txt","status":"??","added":2,"removed":0}],"counted":true})"));
    // With names only, the files, statuses and order stay the same and the figures are 0. The
    // false "counted" tells a reader that these zeros mean "not counted" and not "no lines
    // changed".
    EXPECT_EQ(*workspace_review(host.ctx, dir.path(), ReviewDepth::NamesOnly),
              Json::parse(R"({"is_git":true,"branch":"trunk","files":[
        {"path":"t.txt","status":"M","added":0,"removed":0},
        {"path":"n.txt","status":"??","added":0,"removed":0}],"counted":false})"));
}

}  // namespace
}  // namespace corvane::workspace
