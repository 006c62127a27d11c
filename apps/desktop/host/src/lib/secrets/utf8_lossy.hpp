#pragma once
// Text that arrives as raw bytes (a browser's request) is read as UTF-8 with every invalid
// sequence replaced by U+FFFD, so it is always valid text for JSON and HTML.
#include <string>
#include <string_view>

namespace corvane::secrets {

/// `bytes` with each maximal invalid subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace corvane::secrets
