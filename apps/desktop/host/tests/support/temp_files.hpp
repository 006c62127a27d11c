#pragma once
// Shared by the host tests: a temporary folder removed with its content, and whole-file helpers.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "lib/core/file_path.hpp"

namespace corvane::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "corvane-test-") {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        // A name that is already there belongs to another folder: never share it (as mkdtemp).
        do {
            path_ = base / (prefix + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string str() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / utf8_path(name)).string(); }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(utf8_path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace corvane::testing
