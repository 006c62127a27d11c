// The built-in model names each image it received by what the image's own header says.
#include <gtest/gtest.h>
#include <sodium.h>

#include "image_info.hpp"
#include "local_model.hpp"

namespace vx {
namespace {

using nlohmann::json;

std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }
std::string le16(std::uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le24(std::uint32_t v) { return le16(v) + char(v >> 16 & 0xFF); }

std::string png(std::uint32_t w, std::uint32_t h) {
    // IHDR as an encoder writes it (the CRC is not checked by the reader), then IDAT and IEND.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           std::string("\x08\x06\0\0\0", 5) + be32(0) + be32(2) + "IDAT" + "\x78\x01" + be32(0) + be32(0) + "IEND" +
           be32(0xAE426082);
}

std::string segment(unsigned char marker, const std::string& body) {
    return std::string{char(0xFF), char(marker)} + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
}

std::string jpeg(std::uint32_t w, std::uint32_t h, unsigned char frame = 0xC0) {
    const std::string sof = std::string("\x08", 1) + char(h >> 8) + char(h & 0xFF) + char(w >> 8) + char(w & 0xFF) +
                            std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return std::string("\xFF\xD8", 2) + segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
           segment(0xE1, "Exif" + std::string(200, 'x')) + segment(0xDB, std::string(65, '\x10')) +
           std::string("\xFF\xFF", 2) +  // fill bytes before a marker are allowed
           segment(frame, sof) + segment(0xC4, std::string(30, '\x01')) + segment(0xDA, std::string(10, '\0')) +
           "scan" + std::string("\xFF\xD9", 2);
}

std::string gif(std::uint32_t w, std::uint32_t h, const char* version = "GIF89a") {
    return std::string(version) + le16(w) + le16(h) +
           std::string("\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 27);
}

std::string riff(const std::string& chunk) {
    return "RIFF" + le24(static_cast<std::uint32_t>(chunk.size() + 4)) + '\0' + "WEBP" + chunk;
}

std::string webp_lossy(std::uint32_t w, std::uint32_t h) {
    return riff("VP8 " + le24(20) + '\0' + std::string("\x30\x01\0", 3) + std::string("\x9D\x01\x2A", 3) + le16(w) +
                le16(h) + std::string(10, '\0'));
}

std::string webp_lossless(std::uint32_t w, std::uint32_t h) {
    const std::uint32_t bits = (w - 1) | (h - 1) << 14;
    return riff("VP8L" + le24(10) + '\0' + '\x2F' + char(bits & 0xFF) + char(bits >> 8 & 0xFF) +
                char(bits >> 16 & 0xFF) + char(bits >> 24) + std::string(5, '\0'));
}

std::string webp_extended(std::uint32_t w, std::uint32_t h) {
    return riff("VP8X" + le24(10) + '\0' + std::string(4, '\x10') + le24(w - 1) + le24(h - 1) + "ANIM" + le24(6) +
                std::string(7, '\0'));
}

std::string data_url(const std::string& type, const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return "data:" + type + ";base64," + out;
}

json with_images(const std::string& prompt, const std::vector<std::string>& urls) {
    json content = json::array({{{"type", "text"}, {"text", prompt}}});
    for (const auto& url : urls) content.push_back({{"type", "image_url"}, {"image_url", {{"url", url}}}});
    return {{"model", "m"}, {"messages", json::array({{{"role", "user"}, {"content", content}}})}};
}

struct ImageCase {
    const char* name;
    std::string declared;
    std::string bytes;
    std::string answer;  // what the reply names for it
};

std::string sized(const std::string& type, const std::string& bytes, const char* pixels) {
    return type + "，" + std::to_string(bytes.size()) + " 字节，" + pixels;
}

std::vector<ImageCase> image_cases() {
    const auto p = png(640, 480), j = jpeg(1920, 1080), jp = jpeg(300, 200, 0xC2), g = gif(1, 1),
               g7 = gif(320, 65535, "GIF87a"), wl = webp_lossy(800, 600), wn = webp_lossless(16383, 2),
               wx = webp_extended(1 << 24, 3);
    const std::string cut_png = p.substr(0, 20), zero_gif = gif(0, 10), text = "not an image at all";
    std::string no_frame = jpeg(10, 10);
    no_frame.erase(no_frame.find("\xFF\xC0"), 2 + 17);  // the scan comes before any frame header
    std::string long_segment = jpeg(10, 10);
    long_segment[long_segment.find("\xFF\xE1") + 2] = '\x7F';  // a length past the end
    std::string bad_vp8 = webp_lossy(8, 8);
    bad_vp8[23] = '\0';
    return {
        {"png", "image/png", p, sized("image/png", p, "640×480")},
        {"jpeg", "image/jpeg", j, sized("image/jpeg", j, "1920×1080")},
        {"progressive_jpeg", "image/jpeg", jp, sized("image/jpeg", jp, "300×200")},
        {"gif89a", "image/gif", g, sized("image/gif", g, "1×1")},
        {"gif87a", "image/gif", g7, sized("image/gif", g7, "320×65535")},
        {"webp_lossy", "image/webp", wl, sized("image/webp", wl, "800×600")},
        {"webp_lossless", "image/webp", wn, sized("image/webp", wn, "16383×2")},
        {"webp_extended", "image/webp", wx, sized("image/webp", wx, "16777216×3")},
        // The header's own type wins over the one declared.
        {"declared_wrong", "image/jpeg", p, sized("image/png", p, "640×480")},
        {"cut_png", "image/png", cut_png, "image/png，20 字节，无法读取尺寸"},
        {"zero_gif", "image/gif", zero_gif, sized("image/gif", zero_gif, "无法读取尺寸")},
        {"jpeg_without_frame", "image/jpeg", no_frame, sized("image/jpeg", no_frame, "无法读取尺寸")},
        {"jpeg_segment_past_end", "image/jpeg", long_segment, sized("image/jpeg", long_segment, "无法读取尺寸")},
        {"webp_bad_start_code", "image/webp", bad_vp8, sized("image/webp", bad_vp8, "无法读取尺寸")},
        {"text", "image/png", text, sized("image/png", text, "无法读取尺寸")},
        {"empty", "image/png", "", "image/png，0 字节，无法读取尺寸"},
    };
}

class ImageReply : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageReply, NamesTypeBytesAndPixels) {
    const auto& c = GetParam();
    const auto reply = local_model_reply(with_images("看看这张", {data_url(c.declared, c.bytes)}));
    EXPECT_EQ(reply.content_text(), "收到 1 张图片：" + c.answer);
}

INSTANTIATE_TEST_SUITE_P(Files, ImageReply, ::testing::ValuesIn(image_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageReply, EveryPrefixOfAnImageReadsWithinItsBytes) {
    // Each cut is its own allocation, so a read past the end is caught by the sanitizers.
    for (const auto& c : image_cases())
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            const std::string cut = c.bytes.substr(0, n);
            (void)read_image_info(cut);
        }
}

TEST(ImageReply, NamesEachImageInOrderBesideADirective) {
    const auto p = png(2, 3), j = jpeg(4, 5);
    const auto reply = local_model_reply(
        with_images("say:\n好的", {data_url("image/png", p), data_url("image/jpeg", j), "https://x.io/a.png"}));
    EXPECT_EQ(reply.content_text(), "收到 3 张图片：" + sized("image/png", p, "2×3") + "；" +
                                        sized("image/jpeg", j, "4×5") + "；不是内嵌的图片数据\n\n好的");
}

}  // namespace
}  // namespace vx
