#pragma once
// The one rule for addresses the host hands to the system's opener: web pages only, never a
// file, a script or another program's scheme.
#include <string_view>

namespace corvane {

inline constexpr const char* kOnlyWebAddresses = "only http(s) urls can be opened";

inline bool is_web_address(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace corvane
