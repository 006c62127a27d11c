#pragma once
// Stands in for xdg-open (the real one would start a browser or file manager): a script first
// on PATH that records the arguments it got, NUL-separated, in a log file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {

class FakeOpener {
public:
    explicit FakeOpener(const std::string& folder) : bin_(folder + "/fake-bin"), log_(folder + "/opened.log") {
        std::filesystem::create_directories(bin_);
        std::string script = bin_ + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\n"
                                 "mv \"$0.tmp\" '"
                              << log_ << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin_ + ":" + saved_path_).c_str(), 1);
    }
    ~FakeOpener() { ::setenv("PATH", saved_path_.c_str(), 1); }

    /// The arguments of the next launch (waits for the detached opener), then forgets them.
    std::vector<std::string> next_launch() {
        for (int i = 0; i < 500 && !std::filesystem::exists(log_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(log_, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::filesystem::remove(log_);
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(bytes, arg, '\0')) args.push_back(arg);
        return args;
    }

    bool launched() const { return std::filesystem::exists(log_); }

private:
    std::string bin_;
    std::string log_;
    std::string saved_path_;
};

}  // namespace corvane::testing
