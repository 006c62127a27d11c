#pragma once
// Starting the platform tests' own child program (test_child.cpp), which sits beside the tests.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/executable_path.hpp"

namespace corvane::testing {

inline std::string test_child_path() {
    return (std::filesystem::path(platform::executable_dir()) / "corvane-test-child").string();
}

/// The test child's argument vector for `mode` and its arguments.
inline std::vector<std::string> test_child(std::vector<std::string> args) {
    args.insert(args.begin(), test_child_path());
    return args;
}

/// The number the test child wrote into `file`, waiting up to ten seconds for it; 0 if none came.
inline int number_written_to(const std::string& file) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(file);
        int number = 0;
        if (in >> number) return number;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

}  // namespace corvane::testing
