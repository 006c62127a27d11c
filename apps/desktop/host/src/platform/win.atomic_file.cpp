// Atomic replacement on Windows: a temporary file beside the target, written through to the disk,
// then MoveFileExW over the target. A link at the target is followed to the file it names.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/secure_random.hpp"
#include "platform/win.owner_only.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {
namespace {

Error last_error() { return fail(describe_last_error()); }

// The file a link at `path` finally names; the path itself when nothing is there yet.
std::wstring resolve_links(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    std::wstring final_path(32768, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
    ::CloseHandle(h);
    if (length == 0 || length >= final_path.size()) return path;
    final_path.resize(length);
    return final_path;
}

}  // namespace

Result<void> replace_file_atomically(const std::string& path, std::string_view bytes, FileAccess access) {
    const std::wstring target = resolve_links(wide_path(path));
    const auto slash = target.find_last_of(L'\\');
    const std::wstring base = (slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1)) + L"." +
                              target.substr(slash == std::wstring::npos ? 0 : slash + 1) + L".";

    // The user's alone from its creation on, so the secret is never open to others, not even for a
    // moment.
    std::optional<OwnerOnlyDescriptor> owner_only;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (access == FileAccess::OwnerOnly) {
        CORVANE_TRY(auto descriptor, OwnerOnlyDescriptor::make(OwnerOnlyDescriptor::For::File));
        owner_only.emplace(std::move(descriptor));
        security.lpSecurityDescriptor = owner_only->descriptor();
    }

    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        std::uint8_t raw[6];
        CORVANE_TRY_VOID(fill_secure_random(raw));
        temp = base;
        for (auto byte : raw) temp += L"0123456789abcdef"[byte % 16];
        temp += L".tmp";
        file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return last_error();
    }
    if (file == INVALID_HANDLE_VALUE) return last_error();

    auto abandon = [&](Error error) {
        ::CloseHandle(file);
        ::DeleteFileW(temp.c_str());
        return error;
    };
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return abandon(last_error());
        bytes.remove_prefix(written);
    }
    if (!::FlushFileBuffers(file)) return abandon(last_error());
    ::CloseHandle(file);
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        auto error = last_error();
        ::DeleteFileW(temp.c_str());
        return error;
    }
    return {};
}

}  // namespace corvane::platform
