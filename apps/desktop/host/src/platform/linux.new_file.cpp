/*
 * Creates a file only when its name is still free and fills it through a write loop. The result is
 * true once everything is written and closed, false when the name was taken, and an error
 * otherwise.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/new_file.hpp"
#include "platform/os_error.hpp"

namespace corvane::platform {

Result<bool> create_new_file(const std::string& path, std::string_view bytes) {
    // O_EXCL with O_CREAT fails on any name that exists, a link included, without following it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        return fail(describe_os_error(errno));
    }
    int error = 0;
    // An interrupted write leaves bytes as they were and is tried again; another error ends the
    // loop and is kept for the return.
    while (!bytes.empty() && error == 0) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) error = errno;
        if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    ::unlink(path.c_str());
    return fail(describe_os_error(error));
}

}  // namespace corvane::platform
