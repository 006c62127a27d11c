/*
 * Creates a file under a name not yet in use and writes all the bytes to it. A taken name gives
 * false rather than an error, and a failed write or close removes the partial file.
 */
#include <windows.h>

#include <algorithm>

#include "platform/new_file.hpp"
#include "platform/os_error.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {

Result<bool> create_new_file(const std::string& path, std::string_view bytes) {
    const std::wstring wide = wide_path(path);
    // CREATE_NEW fails on any name that exists, a link included, without following it.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return false;
        return fail(describe_os_error(static_cast<int>(code)));
    }
    DWORD error = 0;
    while (!bytes.empty() && error == 0) {
        // WriteFile counts in a DWORD, so large content goes in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            bytes.remove_prefix(written);
        } else {
            error = ::GetLastError();
        }
    }
    // Closed before the delete below, which the handle's lack of sharing would block. An earlier
    // write error is kept.
    if (!::CloseHandle(file) && error == 0) error = ::GetLastError();
    if (error == 0) return true;
    ::DeleteFileW(wide.c_str());
    return fail(describe_os_error(static_cast<int>(error)));
}

}  // namespace corvane::platform
