#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/process.hpp"
#include "platform/secure_random.hpp"

namespace corvane::platform {
namespace {

Error os_error(int code) { return fail(describe_os_error(code)); }

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows a chain of symbolic links to the path that really gets replaced; the last target
// may not exist yet (a dangling link creates its target).
Result<std::string> resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINVAL || errno == ENOENT) return path;  // not a link, or nothing there yet
            return os_error(errno);
        }
        if (static_cast<std::size_t>(length) >= sizeof buffer) return os_error(ENAMETOOLONG);
        std::string target(buffer, static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    return os_error(ELOOP);
}

class TempFile {
public:
    TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    Result<void> close() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return os_error(errno);
        return {};
    }
    void keep() { kept_ = true; }

private:
    int fd_;
    std::string path_;
    bool kept_ = false;
};

Result<std::unique_ptr<TempFile>> create_temp_beside(const std::string& target, mode_t mode) {
    const std::string base = folder_of(target) + "/." + target.substr(target.rfind('/') + 1) + ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::uint8_t raw[6];
        CORVANE_TRY_VOID(fill_secure_random(raw));
        std::string name = base;
        for (auto byte : raw) name += "0123456789abcdef"[byte % 16];
        name += ".tmp";
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return std::make_unique<TempFile>(fd, name);
        if (errno != EEXIST) return os_error(errno);
    }
    return os_error(EEXIST);
}

}  // namespace

Result<void> replace_file_atomically(const std::string& path, std::string_view bytes, FileAccess access) {
    CORVANE_TRY(std::string target, resolve_links(path));
    // 0666 under the user's umask is the mode a plain create would give; 0600 is born private,
    // so the secret is never readable by others, not even for a moment.
    const bool owner_only = access == FileAccess::OwnerOnly;
    CORVANE_TRY(auto temp, create_temp_beside(target, owner_only ? 0600 : 0666));

    struct stat existing {};
    if (!owner_only && ::stat(target.c_str(), &existing) == 0 && ::fchmod(temp->fd(), existing.st_mode & 07777) != 0) {
        return os_error(errno);
    }
    while (!bytes.empty()) {
        ssize_t written = ::write(temp->fd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(temp->fd()) != 0) return os_error(errno);
    CORVANE_TRY_VOID(temp->close());
    if (::rename(temp->path().c_str(), target.c_str()) != 0) return os_error(errno);
    temp->keep();
    // Make the rename itself durable; a failure here loses nothing already written.
    if (int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace corvane::platform
