#pragma once
// Shared by the secrets tests: a temporary folder and the guard that keeps keyring tests off the
// user's own Secret Service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace corvane::secrets::testing {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("corvane-secrets-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// with-keyring.sh sets this; without it the tests would write into the user's real keyring.
#define CORVANE_REQUIRE_PRIVATE_KEYRING()                                                                 \
    do {                                                                                                  \
        if (!std::getenv("CORVANE_PRIVATE_KEYRING"))                                                      \
            GTEST_SKIP() << "run under apps/desktop/host/tests/with-keyring.sh (private Secret Service)"; \
    } while (0)

}  // namespace corvane::secrets::testing
