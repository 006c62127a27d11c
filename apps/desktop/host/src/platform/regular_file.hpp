#pragma once
// Reading a file the workspace holds: only an ordinary file is opened. A pipe would block the
// reader until someone writes to it, a device would stream for ever, a socket cannot be read at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/result.hpp"

namespace corvane::platform {

/// The refusal for a pipe, a device or a socket, after the caller's prefix.
inline constexpr const char* kNotRegularFile = "不是普通文件";

class RegularFile {
public:
    /// Opens `path` (links followed) for reading without ever waiting: anything but a regular
    /// file fails at once with kNotRegularFile, a folder with the system's "Is a directory",
    /// other failures with the system's description.
    static Result<RegularFile> open(const std::string& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    /// Length in bytes when it was opened.
    std::uint64_t size() const { return size_; }

    /// Reads up to `count` bytes into `into`; 0 at the end. The error is the system's text.
    Result<std::size_t> read(char* into, std::size_t count);

private:
    RegularFile(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_(size) {}
    void close();

    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace corvane::platform
