#pragma once
#include <string>
#include <vector>

namespace vx::test {

/// A real child process with piped standard input and output; terminated when dropped.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write_stdin(const std::string& text);
    void close_stdin();
    /// Next line of standard output without its newline; empty on end or after `timeout_ms`.
    std::string read_line(int timeout_ms = 20000);
    /// Waits for exit; the exit status.
    int wait();
    void terminate();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int in_fd_ = -1;
    int out_fd_ = -1;
    std::string buffer_;
};

}  // namespace vx::test
