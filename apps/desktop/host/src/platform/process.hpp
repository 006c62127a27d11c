#pragma once
// Child processes: spawn with an argument vector (never through a shell), wait, terminate.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/child_process.hpp"
#include "lib/core/result.hpp"
#include "platform/os_error.hpp"

namespace corvane::platform {

enum class Stdio { Null, Capture, Inherit };

struct SpawnOptions {
    /// argv[0] is the program; without a "/" it is searched on PATH.
    std::vector<std::string> argv;
    /// Working folder; empty keeps the host's.
    std::string cwd;
    /// Added to (or replacing in) the host's environment.
    std::vector<std::pair<std::string, std::string>> extra_env;
    /// Taken out of the host's environment (a name also in extra_env keeps its new value).
    std::vector<std::string> removed_env;
    Stdio stdin_mode = Stdio::Null;
    Stdio stdout_mode = Stdio::Null;
    Stdio stderr_mode = Stdio::Null;
    /// Ask the kernel to end the child when the host dies, even without an exit handler.
    bool die_with_host = false;
    /// Start the child as the leader of a new process group (a job object on Windows), so it can be
    /// ended with everything it started (kill_process_group).
    bool new_process_group = false;
    /// Runs the child, and what it starts, below the host's scheduling priority: on a busy machine
    /// its work waits for the window's frames instead of the other way round.
    bool below_host_priority = false;
    /// Bytes kept of each captured stream; the rest is read and dropped so the child never blocks.
    std::size_t capture_limit = SIZE_MAX;
    /// Windows: the arguments after the program reach it joined by spaces as they are, not quoted
    /// for the C runtime's parser ("cmd" and "explorer" parse their own command line). Ignored on
    /// POSIX, where arguments are never joined.
    bool verbatim_arguments = false;
};

/// Sets `options` to run `command` through the system's command interpreter as the user typed
/// it: "/bin/sh -c" on POSIX, "cmd /C" on Windows.
void use_command_interpreter(SpawnOptions& options, const std::string& command);

/// Called before any thread starts, for a variable the host set for itself and its toolkit: the
/// children it starts do not inherit it.
void keep_from_children(std::string variable);

/// Starts a child. The error text is the system's description of the cause.
Result<std::unique_ptr<ChildProcess>> spawn(const SpawnOptions& options);

/// Starts a child with stdout and stderr captured and waits for it. The same on every platform:
/// what differs is in spawn and collect.
inline Result<ChildProcess::Output> run_captured(SpawnOptions options) {
    options.stdout_mode = Stdio::Capture;
    options.stderr_mode = Stdio::Capture;
    auto child = spawn(options);
    if (!child) return std::move(child).take_error();
    return (*child)->collect();
}

/// Ends a process group started with `new_process_group` (its leader's pid) at once (SIGKILL; on
/// Windows the group is a job object, ended whole). A group that is already gone is not an error.
Result<void> kill_process_group(int leader_pid);

/// Notices the end of a child without reaping it, so its owner still collects the exit code.
class ExitWatch {
public:
    virtual ~ExitWatch() = default;
    /// Blocks up to `within`; whether the child has ended.
    virtual bool ended_within(std::chrono::milliseconds within) = 0;
};

/// Watches a child of this process that has not been reaped yet.
Result<std::unique_ptr<ExitWatch>> watch_exit(int pid);

}  // namespace corvane::platform
