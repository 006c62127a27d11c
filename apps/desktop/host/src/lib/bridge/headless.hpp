#pragma once
#include <ostream>
#include <span>

#include "lib/bridge/command_table.hpp"

namespace corvane::bridge {

/// `NAME [JSON]`: runs one command on this thread and prints its reply; returns the exit code. A
/// failure prints its text on `err` and its {code, message, detail} on `out`, and returns 1.
/// Names are looked up as the dispatcher does, in the host's table and then in `window_shell_table`.
int run_headless(int argc, char** argv, std::ostream& out, std::ostream& err,
                 std::span<const CommandEntry> window_shell_table = {});

/// Prints describe_commands() as indented JSON.
void print_command_description(std::ostream& out, std::span<const CommandEntry> window_shell_table = {});

}  // namespace corvane::bridge
