#include <windows.h>

#include <cstring>

#include "platform/os_error.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {

std::string describe_os_error(int code) {
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? narrow(std::wstring_view(text, length)) : "Unknown error";
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message + " (os error " + std::to_string(code) + ")";
}

// The C runtime's own table: errno values are not Win32 codes (EEXIST is 17, which Windows reads
// as ERROR_NOT_SAME_DEVICE).
std::string describe_errno(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace corvane::platform
