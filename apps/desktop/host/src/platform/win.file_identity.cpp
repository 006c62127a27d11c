#include <windows.h>

#include "platform/file_identity.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {

std::optional<sandbox::FileIdentity> file_identity(const std::string& path) {
    // Folders open only with backup semantics; a reparse point is itself, not what it leads to.
    HANDLE file = ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!ok) return std::nullopt;
    return sandbox::FileIdentity{info.dwVolumeSerialNumber,
                                 (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace corvane::platform
