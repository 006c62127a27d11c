#pragma once
// Crash safety of the files the host rewrites: a child process writes version after version of a
// file and is killed at a random moment (SIGKILL; TerminateProcess on Windows); the file must then
// hold one whole version, the last one the child finished or the one it was writing.
//
// The writer is forked on POSIX. Windows cannot fork: there it is this test program started again
// for the one test that runs it, which runs the test's body up to kill_while_writing too. So the
// body must not touch the file before it, and puts version 0 there in `prepare`, which no writer
// runs; a started writer finds the folder and the version to go on from in its environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "platform/executable_path.hpp"
#include "platform/process.hpp"
#include "support/platform_expect.hpp"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace corvane::testing {

/// Set in the writer child: the folder of the test that started it, and the version the file holds.
inline constexpr const char* kKillFolderVariable = "CORVANE_KILL_FOLDER";
inline constexpr const char* kKillFromVariable = "CORVANE_KILL_FROM";

/// A folder for files that are killed while written. A kill tests the rename, not the disk, so
/// tmpfs serves when there is one and keeps a thousand rounds of fsync within seconds. The
/// writer child takes the test's folder instead of making one.
class KillFolder {
public:
    KillFolder() {
        if (const char* test_folder = std::getenv(kKillFolderVariable)) {
            path_ = test_folder;
            return;
        }
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path(error);
        std::random_device random;
        for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
            const auto folder = base / ("corvane-kill-" + std::to_string(random()));
            if (std::filesystem::create_directory(folder, error)) path_ = folder.string();
        }
        owned_ = !path_.empty();
    }
    ~KillFolder() {
        std::error_code ignored;
        if (owned_) std::filesystem::remove_all(path_, ignored);
    }
    KillFolder(const KillFolder&) = delete;
    KillFolder& operator=(const KillFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string operator/(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    const std::string& str() const { return path_; }

private:
    std::string path_;
    bool owned_ = false;
};

/// Rounds a kill test runs. Each starts a writer: a fork on POSIX; on Windows a test program,
/// about 0.4 s under Wine, where a thousand would take minutes.
#ifdef _WIN32
inline constexpr int kKillRounds = 50;
#else
inline constexpr int kKillRounds = 1000;
#endif

struct KillRounds {
    int kept_old = 0;           ///< rounds whose file held the last finished version
    int got_new = 0;            ///< rounds whose file held the version being written
    std::uint64_t written = 0;  ///< versions finished over all rounds
};

struct KillWriter {
    /// Puts version 0 in the file; run by the test alone, never by the writer child.
    std::function<void()> prepare;
    /// Replaces the file with version v; whether it succeeded.
    std::function<bool(std::uint64_t)> write;
    /// The version the file holds when it parses and is exactly that version's content.
    std::function<std::optional<std::uint64_t>()> read;
};

namespace kill_detail {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The writer child: reports the version it starts from, then each version it finished, as 8 bytes
// each, in its progress file; never returns (it is killed, or exits on a failure).
[[noreturn]] inline void write_until_killed(const std::string& progress_file, std::uint64_t from,
                                            const std::function<bool(std::uint64_t)>& write) {
    std::unique_ptr<std::FILE, FileCloser> progress(std::fopen(progress_file.c_str(), "wb"));
    if (!progress) std::_Exit(3);
    auto report = [&](std::uint64_t version) {
        if (std::fwrite(&version, sizeof version, 1, progress.get()) != 1 || std::fflush(progress.get()) != 0)
            std::_Exit(3);
    };
    // The file's version first: the child is running, so the delay counts from here.
    report(from);
    for (std::uint64_t v = from + 1;; ++v) {
        if (!write(v)) std::_Exit(2);
        report(v);
    }
}

#ifndef _WIN32
// A forked writer, held as the platform holds the children it starts.
class ForkedWriter final : public ChildProcess {
public:
    explicit ForkedWriter(pid_t pid) : pid_(pid) {}
    int pid() const override { return pid_; }
    Result<int> wait() override {
        if (!code_ && !reap(0)) return fail("waitpid failed");
        return *code_;
    }
    Result<void> kill() override {
        if (!code_) ::kill(pid_, SIGKILL);
        return {};
    }
    bool running() override { return !code_ && !reap(WNOHANG); }
    Result<Output> collect() override { return fail("a writer's output is not captured"); }

private:
    bool reap(int options) {
        int status = 0;
        if (::waitpid(pid_, &status, options) != pid_) return false;
        code_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return true;
    }

    pid_t pid_;
    std::optional<int> code_;
};
#endif

// Starts a writer that goes on from `version`.
inline Result<std::unique_ptr<ChildProcess>> start_writer(const KillFolder& folder, const std::string& progress_file,
                                                          std::uint64_t version,
                                                          const std::function<bool(std::uint64_t)>& write) {
#ifdef _WIN32
    (void)progress_file;
    (void)write;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    platform::SpawnOptions options;
    options.argv = {platform::executable_path(),
                    std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    options.extra_env = {{kKillFolderVariable, folder.str()}, {kKillFromVariable, std::to_string(version)}};
    return platform::spawn(options);
#else
    (void)folder;
    const pid_t pid = ::fork();
    if (pid < 0) return fail("fork failed");
    if (pid == 0) write_until_killed(progress_file, version, write);
    return std::unique_ptr<ChildProcess>(std::make_unique<ForkedWriter>(pid));
#endif
}

// The last whole report in the progress file, if any.
inline std::optional<std::uint64_t> last_report(const std::string& progress_file) {
    std::ifstream in(progress_file, std::ios::binary);
    std::optional<std::uint64_t> last;
    for (std::uint64_t v = 0; in.read(reinterpret_cast<char*>(&v), sizeof v);) last = v;
    return last;
}

}  // namespace kill_detail

/// Each round starts a writer child that writes from the file's version on, kills it a random
/// time after it started (up to a few writes' worth), and checks the file.
inline KillRounds kill_while_writing(int rounds, const KillFolder& folder, const KillWriter& writer) {
    const std::string progress_file = folder / "writer-progress";
    if (const char* from = std::getenv(kKillFromVariable)) {
        kill_detail::write_until_killed(progress_file, std::stoull(from), writer.write);
    }

    KillRounds result;
    std::uint64_t version = 0;
    writer.prepare();
    // How long one write takes here, so the kills land all through a run of writes.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(writer.write(version));
    const auto per_write = (std::chrono::steady_clock::now() - start) / 5;
    const auto longest =
        std::chrono::duration_cast<std::chrono::microseconds>(per_write * 3) + std::chrono::microseconds(200);

    std::random_device seed_source;
    const unsigned seed = seed_source();
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> delay(0, longest.count());
    SCOPED_TRACE("random seed " + std::to_string(seed));

    for (int round = 0; round < rounds; ++round) {
        std::error_code ignored;
        std::filesystem::remove(progress_file, ignored);
        auto child = kill_detail::start_writer(folder, progress_file, version, writer.write);
        if (!child) {
            ADD_FAILURE() << "the writer did not start: " << child.error();
            return result;
        }
        const auto started_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!kill_detail::last_report(progress_file) && (*child)->running() &&
               std::chrono::steady_clock::now() < started_by) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!kill_detail::last_report(progress_file)) ADD_FAILURE() << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        (void)(*child)->kill();
        const auto code = (*child)->wait();
        EXPECT_TRUE(code.ok() && *code == kKilledExitCode)
            << "the writer stopped by itself: " << (code.ok() ? std::to_string(*code) : code.error());
        const std::uint64_t finished = kill_detail::last_report(progress_file).value_or(version);

        std::optional<std::uint64_t> held = writer.read();
        if (!held) {
            ADD_FAILURE() << "round " << round << ": the file is not one whole version (last finished " << finished
                          << ")";
            return result;
        }
        if (*held == finished) {
            ++result.kept_old;
        } else if (*held == finished + 1) {
            ++result.got_new;
        } else {
            ADD_FAILURE() << "round " << round << ": the file holds version " << *held << ", last finished "
                          << finished;
            return result;
        }
        result.written += *held - version;
        version = *held;
    }
    std::printf("%d kills over %llu finished writes: %d left the last finished file, %d the one being written\n",
                rounds, static_cast<unsigned long long>(result.written), result.kept_old, result.got_new);
    return result;
}

}  // namespace corvane::testing
