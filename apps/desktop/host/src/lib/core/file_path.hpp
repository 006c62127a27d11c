#pragma once
// The host holds paths as UTF-8 strings; std::filesystem takes them through here.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

/// `utf8` as a path. A plain std::string converts through the C library's narrow encoding, which
/// MinGW's runtime reads byte by byte on Windows, even where the process's code page is UTF-8, so
/// "文档" would name "æ–‡æ¡£"; char8_t text is UTF-8 everywhere. The way back, path::string(), is
/// UTF-8 on every platform already.
inline std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace corvane
