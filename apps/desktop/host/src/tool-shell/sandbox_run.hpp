#pragma once
// Running a command inside bubblewrap (Linux): the process side of the tool shell.
#include <string>
#include <vector>

#include "lib/sandbox/sandbox_plan.hpp"

namespace corvane::tool_shell {

/// Replaces this process with `argv` (no sandbox); returns only on failure, with the exit code.
int exec_plain(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

/// Runs bwrap with `args` and waits: standard output passes through, standard error is relayed
/// (a read-only failure gets the plan's hint), signals to this process reach the sandbox, and rule
/// files the command made are moved aside. Returns the exit code to leave with, or ends this
/// process by the signal that ended the command.
int run_sandboxed(const std::string& bwrap, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const sandbox::SandboxPlan& plan);

}  // namespace corvane::tool_shell
