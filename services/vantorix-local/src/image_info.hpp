#pragma once
// What an image's header says: its format and pixel size, read from the bytes themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct ImageInfo {
    std::string media_type;  // "image/png", "image/jpeg", "image/gif" or "image/webp"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The format and size of a PNG, JPEG, GIF or WebP image; nullopt for anything else, a header
/// cut short, or a size of zero. Reads only the header, never past `bytes`.
std::optional<ImageInfo> read_image_info(std::string_view bytes);

}  // namespace vx
