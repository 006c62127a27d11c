/*
 * Walks UTF-8 text one code point at a time and stops at the first that is not white space or
 * cannot be decoded. Text that runs out first, empty text included, is blank.
 */
#include "lib/engine/unicode_space.hpp"

#include <cstdint>

namespace corvane::engine {
namespace {

bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one code point at `i` and advances past it; false on an invalid sequence.
bool next_code_point(std::string_view text, std::size_t& i, std::uint32_t& out) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // A sequence cut off by the end of the text fails here, before the loop could read past it.
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the lead byte's payload bits: for length 3 the mask is 0xFF >> 4 = 0x0F, so E3 80 80
    // starts at 3 and ends as 0x3000.
    std::uint32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    out = c;
    return true;
}

}  // namespace

bool is_blank(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t c;
        if (!next_code_point(utf8, i, c) || !is_white_space(c)) return false;
    }
    return true;
}

}  // namespace corvane::engine
