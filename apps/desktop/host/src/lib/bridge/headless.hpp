#pragma once
#include <ostream>

namespace corvane::bridge {

/// `NAME [JSON]`: runs one command on this thread and prints its reply; returns the exit code.
int run_headless(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace corvane::bridge
