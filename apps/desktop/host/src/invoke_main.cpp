// Runs one command of the table without a window and prints its reply:
//   corvane-invoke NAME 'JSON'
// The JSON value goes to standard output (exit 0); a failure's text to standard error and its
// {code, message, detail} to standard output (exit 1).
#include <iostream>

#include "lib/bridge/headless.hpp"

int main(int argc, char** argv) { return corvane::bridge::run_headless(argc - 1, argv + 1, std::cout, std::cerr); }
