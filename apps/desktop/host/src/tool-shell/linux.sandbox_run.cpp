#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tool-shell/rule_guard.hpp"
#include "tool-shell/sandbox_run.hpp"

namespace corvane::tool_shell {
namespace fs = std::filesystem;
namespace {

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void say(const std::string& line) { write_all(STDERR_FILENO, (line + "\n").data(), line.size() + 1); }

// A process outside the sandbox's session and process group, so the engine's kill of the command
// cannot skip the clean-up: it waits until every holder of the pipe (this process, bwrap and
// everything in the sandbox) is gone, then undoes what the command did to the rules.
void start_guardian(const int pipe_ends[2], const sandbox::SandboxPlan& plan) {
    pid_t first = ::fork();
    if (first < 0) return;
    if (first == 0) {
        if (::fork() != 0) ::_exit(0);
        ::setsid();
        ::close(pipe_ends[1]);
        int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
        char byte;
        for (;;) {
            ssize_t n = ::read(pipe_ends[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
        (void)undo_rule_changes(plan);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
}

// Landlock's scopes (Linux 6.12): no connection to an abstract unix socket made outside the
// sandbox (a session bus may listen on one, and the network namespace is shared for package
// installs), no signal to a process outside it. Declared here: older kernel headers lack them.
struct LandlockRulesetAttr {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;
};
constexpr std::uint64_t kScopeAbstractUnixSocket = 1U << 0;
constexpr std::uint64_t kScopeSignal = 1U << 1;
constexpr long kLandlockCreateRuleset = 444;
constexpr long kLandlockRestrictSelf = 446;

constexpr std::uint32_t kLandlockCreateRulesetVersion = 1U << 0;
constexpr long kScopesAbi = 6;

// Whether this kernel has the scopes, and they can be used with this bwrap: a set-user-id one must
// keep its rights, which the no-new-privileges flag would take.
bool socket_scope_usable(const std::string& bwrap) {
    struct stat st {};
    if (::stat(bwrap.c_str(), &st) != 0 || (st.st_mode & S_ISUID)) return false;
    return ::syscall(kLandlockCreateRuleset, nullptr, 0, kLandlockCreateRulesetVersion) >= kScopesAbi;
}

void scope_out_abstract_sockets() {
    LandlockRulesetAttr attr{0, 0, kScopeAbstractUnixSocket | kScopeSignal};
    long fd = ::syscall(kLandlockCreateRuleset, &attr, sizeof attr, 0);
    if (fd < 0) return;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) (void)::syscall(kLandlockRestrictSelf, fd, 0);
    ::close(static_cast<int>(fd));
}

// Without the scopes, a filter bwrap installs before the command: no unix socket can be made at
// all (the display's abstract one among them; a path socket of the session is hidden anyway), nor
// an io_uring, which makes sockets past the filter. Internet sockets stay, for package installs.
// x86-64 with its x32 numbering, and 32-bit x86 programs (whose socketcall hides its arguments).
std::vector<sock_filter> no_unix_socket_filter() {
    constexpr std::uint32_t kArch = offsetof(seccomp_data, arch);
    constexpr std::uint32_t kNumber = offsetof(seccomp_data, nr);
    constexpr std::uint32_t kFamily = offsetof(seccomp_data, args[0]);  // its low half (little-endian)
    constexpr std::uint32_t kX32Bit = 0x40000000U;
    constexpr std::uint32_t kDeny = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    constexpr std::uint32_t kSocket64 = 41, kSocket32 = 359, kSocketCall32 = 102, kIoUringSetup = 425;
    return {
        /*  0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArch),
        /*  1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 4),  // else 6
        /*  2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
        /*  3 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, ~kX32Bit),
        /*  4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIoUringSetup, 9, 0),  // 14
        /*  5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kSocket64, 5, 7),      // 11, else 13
        /*  6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 6),  // else 13
        /*  7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
        /*  8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIoUringSetup, 5, 0),     // 14
        /*  9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kSocketCall32, 4, 0),     // 14
        /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kSocket32, 0, 2),         // 11, else 13
        /* 11 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFamily),
        /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 1, 0),  // 14
        /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 14 */ BPF_STMT(BPF_RET | BPF_K, kDeny),
    };
}

// The filter for bwrap's --seccomp: a pipe holding the program, read to its end by bwrap. Returns
// the read end, left open across exec; -1 when it cannot be made.
int filter_pipe() {
    const auto program = no_unix_socket_filter();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    write_all(ends[1], reinterpret_cast<const char*>(program.data()), program.size() * sizeof(sock_filter));
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFD, 0);
    return ends[0];
}

volatile sig_atomic_t g_child = 0;

void forward_signal(int signal) {
    if (g_child > 0) ::kill(static_cast<pid_t>(g_child), signal);
}

}  // namespace

int exec_plain(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    auto args = c_strings(argv);
    auto env = c_strings(environment);
    ::execve(args[0], args.data(), env.data());
    say("corvane-tool-shell: " + argv[0] + ": " + std::strerror(errno));
    return 127;
}

int run_sandboxed(const std::string& bwrap, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const sandbox::SandboxPlan& plan) {
    const bool scoped = !plan.without_socket_scope && socket_scope_usable(bwrap);
    std::vector<std::string> argv = {bwrap};
    int filter = -1;
    if (!scoped) {
        filter = filter_pipe();
        // Refused rather than run with the display in reach.
        if (filter < 0) {
            say(std::string("corvane-tool-shell: ") + std::strerror(errno));
            return 126;
        }
        argv.insert(argv.end(), {"--seccomp", std::to_string(filter)});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    int guard[2] = {-1, -1};
    if (!plan.writable.empty() && ::pipe2(guard, O_CLOEXEC) == 0) {
        start_guardian(guard, plan);
        ::close(guard[0]);
        // bwrap and the sandbox inherit the write end: the guardian wakes when the last of them ends.
        ::fcntl(guard[1], F_SETFD, 0);
    }
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        say(std::string("corvane-tool-shell: ") + std::strerror(errno));
        return 126;
    }

    auto c_args = c_strings(argv);
    auto c_env = c_strings(environment);
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0) {
        say(std::string("corvane-tool-shell: ") + std::strerror(errno));
        return 126;
    }
    if (child == 0) {
        // The sandbox must not outlive the tool shell, even when the engine kills it outright.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        ::dup2(errors[1], STDERR_FILENO);
        if (scoped) scope_out_abstract_sockets();
        ::execve(c_args[0], c_args.data(), c_env.data());
        ::_exit(127);
    }
    if (filter >= 0) ::close(filter);
    // The write end of the guardian's pipe stays open here until this process ends: the guardian
    // undoes only what is left when the command was ended without this process's own clean-up.
    ::close(errors[1]);

    g_child = child;
    struct sigaction forward {};
    forward.sa_handler = forward_signal;
    ::sigemptyset(&forward.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::sigaction(signal, &forward, nullptr);

    // Relay the command's error output, noticing a write refused by a read-only mount. The tail of
    // each chunk is kept so a message split between two reads is still seen.
    bool read_only = false;
    bool busy = false;
    std::string tail;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(errors[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        if (!read_only || !busy) {
            tail.append(buffer, static_cast<std::size_t>(n));
            read_only = read_only || sandbox::mentions_read_only(tail);
            busy = busy || mentions_busy(tail);
            if (tail.size() > 64) tail.erase(0, tail.size() - 64);
        }
    }
    ::close(errors[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;

    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto undone = undo_rule_changes(plan);
    if (!undone.empty()) say(undone_line(undone));
    if (!undone.empty() && code == 0) code = 1;
    if (read_only && code != 0) say(sandbox::read_only_hint(plan.mode));
    if (busy && code != 0) say(busy_hint());

    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return code;
}

}  // namespace corvane::tool_shell
