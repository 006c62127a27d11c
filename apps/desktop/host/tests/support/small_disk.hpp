#pragma once
// A tiny file system of its own (tmpfs), to make writes fail as on a full disk or a read-only
// data folder. Mounting needs the privilege to mount; without it the tests using it are skipped.
// Windows has no file system a process can mount for itself, so there they are skipped too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace corvane::testing {

#ifdef _WIN32
class SmallDisk {
public:
    bool mounted() const { return false; }
    static const char* why_not() { return "Windows has no small file system a test can mount"; }
    std::string operator/(const std::string&) const { return {}; }
    const std::string& str() const { return path_; }
    void fill() {}
    bool make_read_only() { return false; }

private:
    std::string path_;
};
#else
class SmallDisk {
public:
    SmallDisk() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-disk-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=512k,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    static const char* why_not() { return "no privilege to mount a small file system"; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& str() const { return path_; }

    /// Takes every free block, as another program filling the disk would.
    void fill() {
        std::ofstream filler(path_ + "/.filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }
    /// The whole file system becomes read-only (which holds even for root, unlike file modes).
    bool make_read_only() { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=512k") == 0; }

private:
    std::string path_;
    bool mounted_ = false;
};
#endif

/// Skips the test where no small disk could be mounted, saying why.
#define CORVANE_REQUIRE_SMALL_DISK(disk)                                               \
    do {                                                                               \
        if (!(disk).mounted()) GTEST_SKIP() << corvane::testing::SmallDisk::why_not(); \
    } while (0)

}  // namespace corvane::testing
