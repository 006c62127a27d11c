#include "lib/core/utf8.hpp"

namespace corvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence starting at `at`, or of the maximal invalid prefix (as a
// negative number) that is replaced by one U+FFFD.
int sequence_length(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    int need;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i <= need; ++i) {
        if (at + i >= s.size()) return -i;
        unsigned char c = byte(at + i);
        bool ok = i == 1 ? (c >= low && c <= high) : is_continuation(c);
        if (!ok) return -i;
    }
    return need + 1;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        int len = sequence_length(bytes, at);
        if (len > 0) {
            out.append(bytes.substr(at, static_cast<std::size_t>(len)));
            at += static_cast<std::size_t>(len);
        } else {
            out.append(kReplacement);
            at += static_cast<std::size_t>(-len);
        }
    }
    return out;
}

}  // namespace corvane
