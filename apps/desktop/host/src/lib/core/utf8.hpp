#pragma once
// Text from files, child processes and sockets arrives as raw bytes; the host reads it as UTF-8
// with each invalid sequence replaced, so it is always valid text for JSON and HTML.
#include <string>
#include <string_view>

namespace corvane {

/// Decodes bytes as UTF-8; each maximal invalid subsequence becomes one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace corvane
