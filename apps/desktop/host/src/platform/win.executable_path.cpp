/*
 * Finds the running program's own file and, by cutting that path at its last separator, the folder
 * holding it; an empty string means failure in both.
 */
#include <windows.h>

#include <string>

#include "platform/executable_path.hpp"
#include "platform/win.text.hpp"

namespace corvane::platform {

std::string executable_path() {
    std::wstring path(32768, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the path was cut short.
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return narrow(path);
}

std::string executable_dir() {
    const std::string path = executable_path();
    auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

}  // namespace corvane::platform
