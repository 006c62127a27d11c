// Times the workspace review and file walk against plain git and find, and prints medians:
//   corvane-workspace-bench review REPO [RUNS]
//   corvane-workspace-bench files TREE [RUNS]
//   corvane-workspace-bench turns FOLDER [RUNS]   (FOLDER: a plain folder, and FOLDER.git a copy under git)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/workspace/file_walk.hpp"
#include "lib/workspace/review.hpp"
#include "lib/workspace/turn_snapshots.hpp"
#include "platform/process.hpp"

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

double median_ms(int runs, const std::function<void()>& body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void run(std::vector<std::string> argv) {
    auto out = platform::run_captured({.argv = std::move(argv)});
    if (!out || out->code != 0) std::fprintf(stderr, "command failed\n");
}

void report(const char* label, double ms, double floor_ms) {
    std::printf("  %-44s %10.1f ms  %6.2fx floor\n", label, ms, ms / floor_ms);
}

int bench_review(const std::string& repo, int runs) {
    std::size_t files = 0;
    auto check = workspace::review_workspace(repo);
    if (!check) {
        std::fprintf(stderr, "%s\n", check.error().c_str());
        return 1;
    }
    files = check->files.size();
    if (workspace::review_workspace(repo, workspace::CountWay::OneByOne).value() != *check) {
        std::fprintf(stderr, "the two ways disagree\n");
        return 1;
    }
    double floor = median_ms(runs, [&] {
        run({"git", "-C", repo, "status", "--porcelain"});
        run({"git", "-C", repo, "diff", "HEAD", "--numstat"});
    });
    double batched = median_ms(runs, [&] { (void)workspace::review_workspace(repo); });
    double one_by_one = median_ms(std::max(1, runs / 3),
                                  [&] { (void)workspace::review_workspace(repo, workspace::CountWay::OneByOne); });
    std::printf("workspace_review, %zu changed files (median of %d runs):\n", files, runs);
    report("git status --porcelain + git diff HEAD --numstat", floor, floor);
    report("workspace_review (batched counts)", batched, floor);
    report("per-file tries (reference way)", one_by_one, floor);
    std::printf("  per-file / batched: %.1fx\n", one_by_one / batched);
    std::printf("BENCH\tworkspace_review, %zu changed files\t%.1f\t%.1f\tms\n", files, batched, floor);
    return 0;
}

int bench_files(const std::string& tree, int runs) {
    AgentState agent;
    HostContext ctx{agent, {}, "", ""};
    auto listed = workspace::workspace_files(ctx, tree);
    if (!listed) {
        std::fprintf(stderr, "%s\n", listed.error().c_str());
        return 1;
    }
    double ls_files = median_ms(runs, [&] { run({"git", "-C", tree, "ls-files"}); });
    double find = median_ms(runs, [&] { run({"find", tree, "-type", "f"}); });
    double walk = median_ms(runs, [&] { (void)workspace::workspace_files(ctx, tree); });
    std::printf("workspace_files, %zu paths listed (median of %d runs):\n", listed->size(), runs);
    report("git ls-files", ls_files, ls_files);
    report("find -type f", find, ls_files);
    report("workspace_files", walk, ls_files);
    std::printf("BENCH\tworkspace_files, %zu paths\t%.1f\t%.1f\tms\n", listed->size(), walk, ls_files);
    return 0;
}

// One agent turn's cost: the snapshot before it, and after it (three files edited) the snapshot,
// the record and the count of changed files. The floor is what git itself pays to notice the same
// edits: `git status` of a repository with the same files, before and after.
int bench_turns(const std::string& folder, int runs) {
    const std::string repo = folder + ".git";
    const auto app_data =
        std::filesystem::temp_directory_path() / ("corvane-bench-turns-" + std::to_string(::getpid()));
    AgentState agent;
    HostContext ctx{agent, {.app_data = app_data.string()}, "", ""};
    auto edit = [](const std::string& root, int turn) {
        for (int f = 0; f < 3; ++f) {
            std::ofstream(root + "/d" + std::to_string(f) + "/f" + std::to_string(turn % 100) + ".txt", std::ios::app)
                << "turn " << turn << "\n";
        }
    };
    auto first_start = Clock::now();
    auto first = workspace::turn_snapshot(ctx, folder);
    const double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - first_start).count();
    if (!first) {
        std::fprintf(stderr, "%s\n", first.error().c_str());
        return 1;
    }
    int turn = 0;
    const double ours = median_ms(runs, [&] {
        auto before = workspace::turn_snapshot(ctx, folder);
        edit(folder, ++turn);
        auto after = workspace::turn_snapshot(ctx, folder);
        const std::string key = "msg_bench" + std::to_string(turn);
        (void)workspace::turn_record(ctx, folder, key, (*before)["tree"], (*after)["tree"]);
        auto changes = workspace::turn_changes(ctx, folder, key, workspace::TurnDirection::Undo);
        if (!changes || (*changes)["files"].size() != 3) std::fprintf(stderr, "unexpected changes\n");
    });
    turn = 0;
    const double floor = median_ms(runs, [&] {
        run({"git", "-C", repo, "status", "--porcelain"});
        edit(repo, ++turn);
        run({"git", "-C", repo, "status", "--porcelain"});
    });
    std::error_code ignored;
    std::filesystem::remove_all(app_data, ignored);
    std::printf("turn snapshots, 10,000 files (median of %d turns):\n", runs);
    std::printf("  first snapshot of the folder                  %10.1f ms\n", first_ms);
    report("git status before and after (floor)", floor, floor);
    report("snapshots before and after, record, count", ours, floor);
    std::printf("BENCH\tturn snapshots per turn, 10,000 files\t%.1f\t%.1f\tms\n", ours, floor);
    std::printf("BENCH\tfirst snapshot of a 10,000-file folder\t%.1f\t\tms\n", first_ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s review|files|turns FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    if (mode == "review") return bench_review(argv[2], runs);
    if (mode == "files") return bench_files(argv[2], runs);
    if (mode == "turns") return bench_turns(argv[2], runs);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
