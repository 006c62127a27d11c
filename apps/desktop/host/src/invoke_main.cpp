// Runs one command of the table without a window and prints its reply:
//   corvane-invoke NAME 'JSON'
// The JSON value goes to standard output (exit 0); an error text to standard error (exit 1).
#include <iostream>

#include "lib/bridge/headless.hpp"

int main(int argc, char** argv) { return corvane::bridge::run_headless(argc - 1, argv + 1, std::cout, std::cerr); }
