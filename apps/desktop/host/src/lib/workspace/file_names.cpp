#include "lib/workspace/file_names.hpp"

#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {

std::string sanitise_file_name(const std::string& name) {
    // Decoding first makes each malformed byte run one character, like any other.
    std::string text = decode_utf8_lossy(name);
    std::string_view trimmed = trim_whitespace(text);
    std::string safe;
    for (std::size_t i = 0; i < trimmed.size();) {
        unsigned char c = static_cast<unsigned char>(trimmed[i]);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
        safe += keep ? static_cast<char>(c) : '-';
        // Skip the continuation bytes of a multi-byte character: one "-" per character.
        ++i;
        while (i < trimmed.size() && (static_cast<unsigned char>(trimmed[i]) & 0xC0) == 0x80) ++i;
    }
    if (safe.find_first_not_of('.') == std::string::npos) return "corvane";
    return safe;
}

}  // namespace corvane::workspace
