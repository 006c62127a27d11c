#pragma once
// Windows speaks UTF-16; the host speaks UTF-8. Every call across that line converts here.
#include <string>
#include <string_view>

namespace corvane::platform {

/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring widen(std::string_view utf8);

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

/// A path as Windows APIs take it: forward slashes turned into backslashes and, for an absolute
/// path too long for the classic limit, the "\\?\" prefix that lifts it.
std::wstring wide_path(std::string_view utf8_path);

/// The last Win32 error as the user sees it (the system's text and its number).
std::string describe_last_error();

}  // namespace corvane::platform
