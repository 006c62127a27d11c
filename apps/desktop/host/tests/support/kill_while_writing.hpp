#pragma once
// Crash safety of the files the host rewrites: a child process writes version after version of a
// file and is killed with SIGKILL at a random moment; the file must then hold one whole version,
// the last one the child finished or the one it was writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace corvane::testing {

/// A folder for files that are killed while written. A kill tests the rename, not the disk, so
/// tmpfs serves when there is one and keeps a thousand rounds of fsync within seconds.
class KillFolder {
public:
    KillFolder() {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "corvane-kill-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~KillFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    KillFolder(const KillFolder&) = delete;
    KillFolder& operator=(const KillFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

struct KillRounds {
    int kept_old = 0;           ///< rounds whose file held the last finished version
    int got_new = 0;            ///< rounds whose file held the version being written
    std::uint64_t written = 0;  ///< versions finished over all rounds
};

/// `write(v)` replaces the file with version v and reports success; `read()` gives the version the
/// file holds when it parses and is exactly that version's content. Version 0 must already be in
/// the file. Each round forks a child that writes from the file's version on, kills it a random
/// time after it started (up to a few writes' worth), and checks the file.
inline KillRounds kill_while_writing(int rounds, const std::function<bool(std::uint64_t)>& write,
                                     const std::function<std::optional<std::uint64_t>()>& read) {
    KillRounds result;
    std::uint64_t version = 0;
    // How long one write takes here, so the kills land all through a run of writes.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(write(version));
    const auto per_write = (std::chrono::steady_clock::now() - start) / 5;
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(per_write * 3) +
                         std::chrono::microseconds(200);

    std::random_device seed_source;
    const unsigned seed = seed_source();
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> delay(0, longest.count());
    SCOPED_TRACE("random seed " + std::to_string(seed));

    for (int round = 0; round < rounds; ++round) {
        int done[2];
        if (::pipe(done) != 0) {
            ADD_FAILURE() << "pipe failed";
            return result;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return result;
        }
        if (child == 0) {
            ::close(done[0]);
            // The file's version first: the child is running, so the delay counts from here.
            if (::write(done[1], &version, sizeof version) != sizeof version) ::_exit(3);
            for (std::uint64_t v = version + 1;; ++v) {
                if (!write(v)) ::_exit(2);
                if (::write(done[1], &v, sizeof v) != sizeof v) ::_exit(3);
            }
        }
        ::close(done[1]);
        std::uint64_t finished = version;
        if (::read(done[0], &finished, sizeof finished) != sizeof finished) ADD_FAILURE() << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (std::uint64_t v = 0; ::read(done[0], &v, sizeof v) == sizeof v;) finished = v;
        ::close(done[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself: " << status;

        std::optional<std::uint64_t> held = read();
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
