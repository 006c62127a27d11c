#include "image_info.hpp"

namespace vx {
namespace {

// Every read goes through these, which check the bounds first.
struct Bytes {
    std::string_view data;

    bool has(std::size_t at, std::size_t n) const { return at <= data.size() && n <= data.size() - at; }
    std::uint32_t u8(std::size_t at) const { return static_cast<unsigned char>(data[at]); }
    std::uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    std::uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t le24(std::size_t at) const { return le16(at) | u8(at + 2) << 16; }
    std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
    bool starts(std::size_t at, std::string_view tag) const {
        return has(at, tag.size()) && data.substr(at, tag.size()) == tag;
    }
};

std::optional<ImageInfo> sized(const char* type, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return ImageInfo{type, width, height};
}

// The first chunk is IHDR, its first fields the width and the height.
std::optional<ImageInfo> png(const Bytes& b) {
    if (!b.has(0, 24) || !b.starts(12, "IHDR")) return std::nullopt;
    const auto width = b.be32(16), height = b.be32(20);
    // The format caps both at 2^31 - 1.
    if (width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
    return sized("image/png", width, height);
}

std::optional<ImageInfo> gif(const Bytes& b) {
    if (!b.has(0, 10)) return std::nullopt;
    return sized("image/gif", b.le16(6), b.le16(8));
}

bool is_frame_marker(std::uint32_t m) {
    // SOF0–SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the marker segments up to the frame header; the scan's data is never entered.
std::optional<ImageInfo> jpeg(const Bytes& b) {
    std::size_t at = 2;
    while (true) {
        if (!b.has(at, 2) || b.u8(at) != 0xFF) return std::nullopt;
        while (b.has(at + 1, 1) && b.u8(at + 1) == 0xFF) ++at;  // fill bytes
        if (!b.has(at, 2)) return std::nullopt;
        const auto marker = b.u8(at + 1);
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return std::nullopt;
        if (!b.has(at, 2)) return std::nullopt;
        const auto length = b.be16(at);
        if (length < 2 || !b.has(at, length)) return std::nullopt;
        if (is_frame_marker(marker)) {
            if (length < 7) return std::nullopt;
            return sized("image/jpeg", b.be16(at + 5), b.be16(at + 3));
        }
        at += length;
    }
}

std::optional<ImageInfo> webp(const Bytes& b) {
    if (!b.has(0, 30)) return std::nullopt;
    if (b.starts(12, "VP8 ")) {
        // A key frame: its start code, then 14-bit width and height.
        if (b.u8(23) != 0x9D || b.u8(24) != 0x01 || b.u8(25) != 0x2A) return std::nullopt;
        return sized("image/webp", b.le16(26) & 0x3FFF, b.le16(28) & 0x3FFF);
    }
    if (b.starts(12, "VP8L")) {
        if (b.u8(20) != 0x2F) return std::nullopt;
        const std::uint32_t bits = b.u8(21) | b.u8(22) << 8 | b.u8(23) << 16 | b.u8(24) << 24;
        return sized("image/webp", (bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
    }
    if (b.starts(12, "VP8X")) return sized("image/webp", b.le24(24) + 1, b.le24(27) + 1);
    return std::nullopt;
}

}  // namespace

std::optional<ImageInfo> read_image_info(std::string_view bytes) {
    const Bytes b{bytes};
    if (b.starts(0, "\x89PNG\r\n\x1a\n")) return png(b);
    if (b.starts(0, "\xFF\xD8")) return jpeg(b);
    if (b.starts(0, "GIF87a") || b.starts(0, "GIF89a")) return gif(b);
    if (b.starts(0, "RIFF") && b.starts(8, "WEBP")) return webp(b);
    return std::nullopt;
}

}  // namespace vx
