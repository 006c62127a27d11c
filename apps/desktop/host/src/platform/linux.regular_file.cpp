#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/regular_file.hpp"

namespace corvane::platform {
namespace {

std::string refusal_for(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? describe_os_error(EISDIR) : kNotRegularFile;
}

}  // namespace

Result<RegularFile> RegularFile::open(const std::string& path) {
    // O_NONBLOCK: opening a pipe nobody writes to would otherwise wait for a writer. O_NOCTTY: a
    // terminal device never becomes ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all (ENXIO); say what it is rather than why.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return fail(refusal_for(info));
        return fail(describe_os_error(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(describe_os_error(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(refusal_for(info));
    }
    return RegularFile(fd, static_cast<std::uint64_t>(info.st_size));
}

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
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<std::size_t> RegularFile::read(char* into, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into, count);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return fail(describe_os_error(errno));
    }
}

}  // namespace corvane::platform
