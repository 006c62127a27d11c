#pragma once
// A started child process as the core holds it; the platform layer starts them (platform/process.hpp).
#include <string>

#include "lib/core/result.hpp"

namespace corvane {

/// A started child. Destroying the handle neither kills nor waits for the child.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual int pid() const = 0;
    /// Blocks until the child ends; its exit code (128 + signal for a signalled child).
    virtual Result<int> wait() = 0;
    /// Ends the child at once (SIGKILL on POSIX); does not wait.
    virtual Result<void> kill() = 0;
    /// Whether the child is still running, without blocking.
    virtual bool running() = 0;
    /// Captured streams, valid when the matching Stdio was Capture: read all of both, then wait.
    struct Output {
        int code = 0;
        std::string out;
        std::string err;
        /// Set when the stream outgrew the spawn's capture limit and was cut there.
        bool out_truncated = false;
        bool err_truncated = false;
    };
    virtual Result<Output> collect() = 0;
};

}  // namespace corvane
