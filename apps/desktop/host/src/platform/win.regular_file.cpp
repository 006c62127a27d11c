/*
 * Opens a regular file for reading through the C runtime and wraps its descriptor in an owner that
 * closes it. Opening checks the kind of thing twice: by path when the open fails, to give a better
 * reason, and on the open descriptor when it succeeds. From then on handle_ is either a live
 * descriptor or -1, and moving, closing and destroying all rely on that.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/regular_file.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {
namespace {

// Through the C runtime, so failures read as they do on POSIX ("No such file or directory").
std::string refusal_for(const struct _stat64& info) {
    return (info.st_mode & _S_IFMT) == _S_IFDIR ? describe_errno(EISDIR) : kNotRegularFile;
}

}  // namespace

Result<RegularFile> RegularFile::open(const std::string& path) {
    const std::wstring wide = wide_path(path);
    const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        // Kept at once, because the _wstat64 below can overwrite errno before the original reason
        // is reported.
        const int error = errno;
        // Windows refuses to open a folder as "Permission denied".
        struct _stat64 info {};
        if (::_wstat64(wide.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) != _S_IFREG) {
            return fail(refusal_for(info));
        }
        return fail(describe_errno(error));
    }
    struct _stat64 info {};
    // The mode bits alone don't settle it: the handle must also be on a disk, which turns away
    // consoles and pipes.
    const bool on_disk = ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == FILE_TYPE_DISK;
    if (::_fstat64(fd, &info) != 0) {
        const int error = errno;
        ::_close(fd);
        return fail(describe_errno(error));
    }
    if (!on_disk || (info.st_mode & _S_IFMT) != _S_IFREG) {
        ::_close(fd);
        return fail(on_disk ? refusal_for(info) : kNotRegularFile);
    }
    return RegularFile(fd, static_cast<std::uint64_t>(info.st_size));
}

// The source is left at -1, which close() skips, so the descriptor is closed once, by its new
// owner.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        size_ = other.size_;
    }
    return *this;
}

RegularFile::~RegularFile() { close(); }

void RegularFile::close() {
    if (handle_ >= 0) ::_close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<std::size_t> RegularFile::read(char* into, std::size_t count) {
    // _read accepts at most INT_MAX bytes, so a request for 3 GiB asks for 2147483647. A caller
    // must expect fewer bytes than it wanted; 0 means the end of the file.
    const auto step = static_cast<unsigned int>(std::min<std::size_t>(count, INT_MAX));
    const int got = ::_read(static_cast<int>(handle_), into, step);
    if (got < 0) return fail(describe_errno(errno));
    return static_cast<std::size_t>(got);
}

}  // namespace corvane::platform
