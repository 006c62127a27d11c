/*
 * Picks the path, query and single values out of the raw bytes of an HTTP request by plain text
 * scanning. The target is cut from the first line, split at its first "?", and the query is then
 * searched pair by pair. Percent-decoding waits until a value has been isolated, so an encoded "&"
 * or "=" inside it cannot split a pair.
 */
#include "lib/signin/callback_request.hpp"

#include "lib/core/utf8.hpp"

namespace corvane::signin {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Gives 0 to 15, or -1 for a character that is no hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode_component(std::string_view raw) {
    std::string bytes;
    bytes.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < raw.size() && hex_digit(raw[i + 1]) >= 0 && hex_digit(raw[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, the "/" character. An escape cut short by the end of
            // the text, such as "%4", falls through and is copied as it stands.
            bytes += static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    // UTF-8 is checked once the bytes are joined, because one character may span several escapes,
    // as in "%E5%A4%96".
    return decode_utf8_lossy(bytes);
}

// The request target of the first line: the second run of non-blank characters (after the method).
std::string request_target(std::string_view request_bytes) {
    std::string text = decode_utf8_lossy(request_bytes);
    std::string_view line(text);
    line = line.substr(0, line.find('\n'));

    // Stays "/" when the line holds fewer than two runs. For "GET /callback?state=a HTTP/1.1" run
    // 0 is "GET" and run 1 the target.
    std::string_view target = "/";
    std::size_t pos = 0;
    for (int run = 0; run < 2; ++run) {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
        std::size_t start = pos;
        while (pos < line.size() && !is_blank(line[pos])) ++pos;
        // An empty run means the line is used up.
        if (start == pos) break;
        if (run == 1) target = line.substr(start, pos - start);
    }
    return std::string(target);
}

}  // namespace

std::string request_query(std::string_view request_bytes) {
    std::string target = request_target(request_bytes);
    std::size_t question = target.find('?');
    if (question == std::string::npos) return {};
    return target.substr(question + 1);
}

std::string request_path(std::string_view request_bytes) {
    std::string target = request_target(request_bytes);
    // Without "?" find gives npos and the whole target is the path.
    return target.substr(0, target.find('?'));
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    std::size_t start = 0;
    while (true) {
        std::size_t end = query.find('&', start);
        std::string_view pair =
            query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t equals = pair.find('=');
        // Without "=" equals is npos, so the whole pair is the key. Keys are compared undecoded.
        std::string_view key = pair.substr(0, equals);
        if (key == name)
            return decode_component(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        // The last pair has no "&" after it; it has been compared by now, so the name is absent.
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace corvane::signin
