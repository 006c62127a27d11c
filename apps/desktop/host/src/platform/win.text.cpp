/*
 * Converts between UTF-8 and UTF-16 by asking Windows for the length, then filling a string of
 * that size; the path helper builds on this.
 */
#include "platform/win.text.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace corvane::platform {

std::wstring widen(std::string_view utf8) {
    // Windows rejects a zero input length, so empty text returns before the call.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring wide_path(std::string_view utf8_path) {
    std::wstring path = widen(utf8_path);
    for (auto& c : path) {
        if (c == L'/') c = L'\\';
    }
    const bool drive_absolute = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    // MAX_PATH is 260, so the prefix starts at 248 characters. It switches off Windows' own slash
    // handling, which is why the loop above runs first; relative and network paths stay without
    // it.
    if (path.size() >= MAX_PATH - 12 && drive_absolute) path.insert(0, L"\\\\?\\");
    return path;
}

// Call this right after the failure: another Win32 call may overwrite the thread's error code.
std::string describe_last_error() { return describe_os_error(static_cast<int>(::GetLastError())); }

}  // namespace corvane::platform
