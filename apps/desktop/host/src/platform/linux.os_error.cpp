#include <cstring>

#include "platform/os_error.hpp"

namespace corvane::platform {

std::string describe_os_error(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// The system's own codes are errno values here.
std::string describe_errno(int code) { return describe_os_error(code); }

}  // namespace corvane::platform
