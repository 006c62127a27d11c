/*
 * Replaces a file's whole content by writing a temporary file in the same folder, flushing it and
 * renaming it over the target. Readers of the path therefore see the old content or the new, never
 * a mixture. Up to the rename, the first failure is kept, the temporary file is removed and the
 * old file stays.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/private_file.hpp"
#include "platform/process.hpp"

namespace corvane::platform {
namespace {

Error os_error(int code) { return fail(describe_os_error(code)); }

bool write_fully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable.
void sync_folder(const std::string& folder) {
    // Failures are ignored here because the new file is already in place by then.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<void> replace_private_file(const std::string& path, std::string_view bytes) {
    std::filesystem::path target(path);
    std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return os_error(ec.value());

    // mkstemp creates the file with mode 0600.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    int error = 0;
    errno = 0;
    // A write that returns 0 sets no errno, so the cleared value would read as success; EIO stands
    // in for it.
    if (!write_fully(fd, bytes) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return os_error(error);
    }
    sync_folder(folder);
    return {};
}

}  // namespace corvane::platform
