/*
 * Copies bytes to text while checking them as UTF-8, in one forward pass. ASCII is copied
 * directly; for other bytes classify gives the expected length and the range of the second byte,
 * and the loop either appends the whole sequence or writes one replacement.
 */
#include "lib/secrets/utf8_lossy.hpp"

namespace corvane::secrets {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    int continuation_bytes;  ///< 0 marks a byte that cannot start a sequence
    unsigned char second_low;
    unsigned char second_high;
};

// The ranges of well-formed sequences (no overlongs, no surrogates, nothing past U+10FFFF).
LeadByte classify(unsigned char byte) {
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    // This is only a first guess: one bad byte grows into a three-byte replacement.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        LeadByte kind = classify(lead);
        std::size_t next = i + 1;
        bool complete = kind.continuation_bytes > 0;
        for (int k = 0; complete && k < kind.continuation_bytes; ++k, ++next) {
            if (next >= bytes.size()) {
                complete = false;
                break;
            }
            auto byte = static_cast<unsigned char>(bytes[next]);
            // Only the second byte has a range that depends on the lead. ED A0 is refused here
            // because A0 is above 9F, which keeps surrogates out.
            unsigned char low = k == 0 ? kind.second_low : 0x80;
            unsigned char high = k == 0 ? kind.second_high : 0xBF;
            if (byte < low || byte > high) complete = false;
            if (!complete) break;
        }
        if (complete) {
            text.append(bytes.substr(i, next - i));
        } else {
            // The byte that broke the sequence starts the next attempt.
            text += kReplacement;
        }
        // next is at least i + 1, so the loop advances even on a bad lead. For E2 82 41 it stops
        // at 41: the first two bytes give one replacement, then "A" is copied.
        i = next;
    }
    return text;
}

}  // namespace corvane::secrets
