/*
 * Finds where text begins, ends and breaks into lines without copying it: trimming and splitting
 * return views into the caller's buffer, which must outlive them. Trimming decodes whole code
 * points from either end, so a multi-byte blank goes entire. The line counter carries its state
 * from chunk to chunk.
 */
#include "lib/workspace/text_rules.hpp"

#include <algorithm>

namespace corvane::workspace {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point from valid UTF-8 (input that came from JSON or was decoded above).
char32_t next_code_point(std::string_view s, std::size_t& at) {
    unsigned char c = static_cast<unsigned char>(s[at]);
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is read only as far as it goes.
    len = static_cast<int>(std::min<std::size_t>(len, s.size() - at));
    // The mask strips the lead byte's length bits: for C2 A0, 0x7F >> 2 is 0x1F, leaving 2, and (2
    // << 6) | 0x20 gives U+00A0.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    at += len;
    return cp;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_white_space(next_code_point(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back over continuation bytes to the lead byte, where decoding has to start.
        std::size_t start = end - 1;
        while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
        std::size_t probe = start;
        if (!is_white_space(next_code_point(text, probe))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    }
    return lines;
}

bool looks_binary(std::string_view bytes) {
    return bytes.substr(0, kBinaryProbeBytes).find('\0') != std::string_view::npos;
}

void LineCounter::feed(std::string_view chunk) {
    // An empty chunk must leave open_line_ as it was, and back() needs a byte to read.
    if (chunk.empty()) return;
    line_feeds_ += std::count(chunk.begin(), chunk.end(), '\n');
    open_line_ = chunk.back() != '\n';
}

}  // namespace corvane::workspace
