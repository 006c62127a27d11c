#pragma once
// How the system's errors read to the user: the system's own text and the error's number.
#include <string>
#include <system_error>

namespace corvane::platform {

/// The system's description of one of its own error codes (errno on POSIX, a Win32 error code on
/// Windows), with its number.
std::string describe_os_error(int code);

/// The C library's description of an errno value (ENOENT, EEXIST…), with its number. On POSIX the
/// same as describe_os_error; on Windows errno values and Win32 codes are different numbers.
std::string describe_errno(int code);

/// An error code of either kind, told apart by its category: errno values and std::errc (the
/// generic category), or the system's own codes (std::filesystem reports both).
inline std::string describe_error(const std::error_code& error) {
    return error.category() == std::generic_category() ? describe_errno(error.value())
                                                       : describe_os_error(error.value());
}

}  // namespace corvane::platform
