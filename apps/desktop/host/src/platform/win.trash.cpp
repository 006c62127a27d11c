#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>

#include "platform/process.hpp"
#include "platform/trash.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {

Result<void> move_to_trash(const std::string& path) {
    // The shell's file operation wants a full path (the Recycle Bin records where to restore it)
    // in a list ended by two NULs. FOF_ALLOWUNDO is what sends it to the Recycle Bin.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(wide_path(path)), error);
    if (error) return fail(describe_os_error(error.value()));
    std::wstring from = absolute.lexically_normal().wstring();
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    int code = ::SHFileOperationW(&operation);
    if (code != 0) return fail(describe_os_error(code));
    if (operation.fAnyOperationsAborted) return fail(describe_os_error(ERROR_CANCELLED));
    return {};
}

}  // namespace corvane::platform
