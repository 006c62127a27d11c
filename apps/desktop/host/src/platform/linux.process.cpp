/*
 * Starts child processes and waits for them, kills them or reads their output. spawn prepares the
 * streams, arguments and environment, forks, and learns over a status pipe whether exec succeeded;
 * only then does the caller get a PosixChild holding the read ends. Within it, whichever call
 * reaps the child first records the exit code, and later calls answer from that record. Names
 * given to keep_from_children affect only spawns that come after, as the list is read at each
 * spawn.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/process.hpp"

extern char** environ;

namespace corvane::platform {
namespace {

/// How much nicer than the host a child below its priority runs: the scheduler then gives the
/// host several times the child's share of a busy processor.
constexpr int kBelowHostNice = 10;

// Sole owner of one descriptor, with -1 for none; a move leaves -1 behind, so no descriptor is
// closed twice.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // The exchange runs before reset, so moving an Fd onto itself closes nothing and keeps its
        // descriptor.
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

Error os_error(int code) { return fail(describe_os_error(code)); }

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, Fd out, Fd err, std::size_t limit)
        : pid_(pid), out_(std::move(out)), err_(std::move(err)), limit_(limit) {}

    int pid() const override { return pid_; }

    Result<int> wait() override {
        // A child can be reaped only once; a second waitpid would fail with ECHILD, so the
        // recorded code answers.
        if (exited_) return exit_code_;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return os_error(errno);
        }
        record(status);
        return exit_code_;
    }

    Result<void> kill() override {
        // Once reaped, the pid may belong to an unrelated process, so no signal is sent. Killing
        // does not reap: wait or running still has to follow.
        if (exited_) return {};
        if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return os_error(errno);
        return {};
    }

    bool running() override {
        if (exited_) return false;
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            record(status);
            return false;
        }
        // WNOHANG gives 0 while the child still runs; an error counts as not running and records
        // no exit code.
        return r == 0;
    }

    // Returns once both pipes reach end of file and the child is reaped, so a grandchild that
    // inherited a write end holds it up too. A stream that was not captured has descriptor -1,
    // which poll ignores.
    Result<Output> collect() override {
        Output output;
        // Both pipes are drained together so a child filling one of them never blocks.
        pollfd fds[2] = {{out_.get(), POLLIN, 0}, {err_.get(), POLLIN, 0}};
        std::string* sinks[2] = {&output.out, &output.err};
        bool* cut[2] = {&output.out_truncated, &output.err_truncated};
        char buffer[65536];
        for (;;) {
            if (fds[0].fd < 0 && fds[1].fd < 0) break;
            int n = ::poll(fds, 2, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                return os_error(errno);
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    // The limit holds for each stream separately. With a limit of 100 and 90 bytes
                    // stored, a read of 30 keeps 10 and marks the stream truncated; later reads
                    // are discarded, but go on so the child never stalls on a full pipe.
                    std::size_t room = limit_ - std::min(limit_, sinks[i]->size());
                    std::size_t keep = std::min(room, static_cast<std::size_t>(got));
                    sinks[i]->append(buffer, keep);
                    if (keep < static_cast<std::size_t>(got)) *cut[i] = true;
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    fds[i].fd = -1;
                }
            }
        }
        out_.reset();
        err_.reset();
        auto code = wait();
        if (!code) return std::move(code).take_error();
        output.code = *code;
        return output;
    }

private:
    void record(int status) {
        exited_ = true;
        // A normal exit with 3 gives 3; death by SIGKILL (9) gives 137, as shells report it.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t pid_;
    Fd out_;
    Fd err_;
    std::size_t limit_;
    bool exited_ = false;
    int exit_code_ = 0;
};

Result<Fd> open_null(int flags) {
    int fd = ::open("/dev/null", flags | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    return Fd(fd);
}

struct Pipe {
    Fd read;
    Fd write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    // Close-on-exec from birth, so a child spawned by another thread at the same moment cannot
    // inherit an end and hold the pipe open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return os_error(errno);
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::vector<std::string>& kept_from_children() {
    static std::vector<std::string> variables;
    return variables;
}

// Extra variables are appended after the filtering, so they win even over a name that is also
// removed or kept from children.
std::vector<std::string> merged_environment(const SpawnOptions& options) {
    std::vector<std::string> env;
    const auto& kept = kept_from_children();
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        bool replaced = std::find(kept.begin(), kept.end(), key) != kept.end();
        for (const auto& [k, v] : options.extra_env) replaced = replaced || k == key;
        for (const auto& k : options.removed_env) replaced = replaced || k == key;
        if (!replaced) env.push_back(std::move(entry));
    }
    for (const auto& [k, v] : options.extra_env) env.push_back(k + "=" + v);
    return env;
}

class PidfdWatch final : public ExitWatch {
public:
    explicit PidfdWatch(Fd pidfd) : pidfd_(std::move(pidfd)) {}
    bool ended_within(std::chrono::milliseconds within) override {
        pollfd fd{pidfd_.get(), POLLIN, 0};
        int n;
        do {
            n = ::poll(&fd, 1, static_cast<int>(within.count()));
        } while (n < 0 && errno == EINTR);
        // Zero means the time ran out. The pidfd stays readable after the end, so later calls
        // return true as well.
        return n > 0;
    }

private:
    Fd pidfd_;
};

}  // namespace

void keep_from_children(std::string variable) { kept_from_children().push_back(std::move(variable)); }

Result<std::unique_ptr<ExitWatch>> watch_exit(int pid) {
    // A pidfd becomes readable when the process ends and, unlike waitpid, leaves it unreaped.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return os_error(errno);
    return std::unique_ptr<ExitWatch>(std::make_unique<PidfdWatch>(Fd(static_cast<int>(fd))));
}

Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options) {
    if (options.argv.empty()) return os_error(EINVAL);

    Pipe out, err;
    Fd in_null, out_null, err_null;
    // Any mode but Capture and Null leaves both descriptors at -1, and the child then keeps the
    // host's own stream.
    auto prepare = [&](Stdio mode, Pipe& pipe, Fd& null_fd, int flags) -> Result<void> {
        if (mode == Stdio::Capture) {
            auto p = make_pipe();
            if (!p) return std::move(p).take_error();
            pipe = std::move(*p);
        } else if (mode == Stdio::Null) {
            auto n = open_null(flags);
            if (!n) return std::move(n).take_error();
            null_fd = std::move(*n);
        }
        return {};
    };
    Pipe unused_in;
    CORVANE_TRY_VOID(
        prepare(options.stdin_mode == Stdio::Capture ? Stdio::Null : options.stdin_mode, unused_in, in_null, O_RDONLY));
    CORVANE_TRY_VOID(prepare(options.stdout_mode, out, out_null, O_WRONLY));
    CORVANE_TRY_VOID(prepare(options.stderr_mode, err, err_null, O_WRONLY));
    auto status_pipe = make_pipe();
    if (!status_pipe) return std::move(status_pipe).take_error();

    // Everything the child needs is built before fork: only async-signal-safe calls after it.
    std::vector<char*> argv;
    // These pointers, like those in envp, lead into strings that must stay alive and unchanged
    // until exec.
    for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto env_strings = merged_environment(options);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    rlimit open_files{};
    // Bounds the fallback loop in the child: a limit of 1024 stays 1024, an unlimited one becomes
    // 65536.
    const int fd_limit = ::getrlimit(RLIMIT_NOFILE, &open_files) == 0 && open_files.rlim_cur != RLIM_INFINITY
                             ? static_cast<int>(std::min<rlim_t>(open_files.rlim_cur, 65536))
                             : 65536;

    pid_t pid = ::fork();
    if (pid < 0) return os_error(errno);
    if (pid == 0) {
        auto report = [&](int code) {
            // The parent reads this errno. _exit skips the exit handlers and stdio buffers copied
            // from the host.
            ssize_t ignored = ::write(status_pipe->write.get(), &code, sizeof code);
            (void)ignored;
            ::_exit(127);
        };
        if (options.die_with_host) {
            // The kernel sends this signal when the thread that forked ends, so that thread should
            // live as long as the child is needed.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) report(errno);
            if (::getppid() != parent) ::_exit(127);  // the host is already gone
        }
        if (options.new_process_group && ::setpgid(0, 0) != 0) report(errno);
        if (options.below_host_priority) {
            // nice may rightly return -1 as the new value, so only errno tells a failure apart.
            errno = 0;
            if (::nice(kBelowHostNice) == -1 && errno != 0) report(errno);
        }
        // A signal mask survives exec; without this, signals blocked in the spawning thread would
        // stay blocked in the child.
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        auto redirect = [&](int from, int to) {
            if (from >= 0 && ::dup2(from, to) < 0) report(errno);
        };
        redirect(in_null.get(), 0);
        redirect(out.write.get() >= 0 ? out.write.get() : out_null.get(), 1);
        redirect(err.write.get() >= 0 ? err.write.get() : err_null.get(), 2);
        // Descriptors other threads opened without close-on-exec (sockets of HTTP transfers,
        // listeners) must not outlive the exec in a long-lived child such as the engine.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            // For kernels that refuse the call above. Descriptors are marked rather than closed,
            // as the status pipe must still carry an exec failure.
            for (int fd = 3; fd < fd_limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) report(errno);
        ::execvpe(argv[0], argv.data(), envp.data());
        report(errno);
    }

    // While the parent holds a write end, the read below and those in collect would never see end
    // of file.
    status_pipe->write.reset();
    out.write.reset();
    err.write.reset();
    int child_errno = 0;
    ssize_t got;
    do {
        got = ::read(status_pipe->read.get(), &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    // A full int is the child's errno. End of file means exec closed the pipe, or the child left
    // without reporting; wait then gives 127.
    if (got == sizeof child_errno) {
        int status;
        ::waitpid(pid, &status, 0);
        return os_error(child_errno);
    }
    return std::unique_ptr<ChildProcess>(
        std::make_unique<PosixChild>(pid, std::move(out.read), std::move(err.read), options.capture_limit));
}

void use_command_interpreter(SpawnOptions& options, const std::string& command) {
    options.argv = {"/bin/sh", "-c", command};
}

Result<void> kill_process_group(int leader_pid) {
    // Zero would signal the host's own group, and a negative value, once negated, a single
    // process.
    if (leader_pid <= 0) return os_error(EINVAL);
    if (::kill(-leader_pid, SIGKILL) != 0 && errno != ESRCH) return os_error(errno);
    return {};
}

}  // namespace corvane::platform
