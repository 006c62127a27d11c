#include "lib/workspace/file_names.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

// The code point of the well-formed UTF-8 character at the start of `text`, and its length.
std::pair<char32_t, std::size_t> next_character(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length && i < text.size(); ++i) code = (code << 6) | (text[i] & 0x3F);
    return {code, std::min(length, text.size())};
}

bool unfit_for_a_name(char32_t c) {
    constexpr std::u32string_view kRefused = U"/\\<>:\"|?*";
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // Embeddings, overrides and isolates make a name read otherwise than it is.
    const bool direction = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return control || direction || kRefused.find(c) != std::u32string_view::npos;
}

bool reserved_on_windows(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           std::isdigit(static_cast<unsigned char>(stem[3]));
}

// Cuts `text` to at most `bytes` bytes at a character boundary.
std::string_view cut_to(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

}  // namespace

std::string sanitise_file_name(const std::string& name) {
    // Decoding first makes each malformed byte run one character, like any other.
    const std::string text = decode_utf8_lossy(name);
    std::string safe;
    for (std::string_view rest = trim_whitespace(text); !rest.empty();) {
        auto [code, length] = next_character(rest);
        if (unfit_for_a_name(code)) {
            safe += '-';
        } else {
            safe += rest.substr(0, length);
        }
        rest.remove_prefix(length);
    }
    // Dots and blanks at the ends: a leading dot hides the file, and Windows drops trailing ones.
    std::string_view trimmed = trim_whitespace(safe);
    while (!trimmed.empty() && (trimmed.front() == '.' || trimmed.back() == '.')) {
        trimmed = trim_whitespace(trimmed.front() == '.' ? trimmed.substr(1) : trimmed.substr(0, trimmed.size() - 1));
    }
    if (trimmed.empty()) return "corvane";

    std::string result = reserved_on_windows(trimmed) ? "_" + std::string(trimmed) : std::string(trimmed);
    if (result.size() <= kMaxFileNameBytes) return result;
    // Too long: the extension stays, the part before it is cut.
    std::string_view whole(result);
    auto dot = whole.rfind('.');
    std::string_view extension = dot == std::string_view::npos || whole.size() - dot > 16 ? "" : whole.substr(dot);
    return std::string(cut_to(whole.substr(0, whole.size() - extension.size()), kMaxFileNameBytes - extension.size())) +
           std::string(extension);
}

}  // namespace corvane::workspace
