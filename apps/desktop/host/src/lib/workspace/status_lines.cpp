#include "lib/workspace/status_lines.hpp"

#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

// git prints a path with blanks, quotes or non-ASCII bytes as a C string literal ("a b.txt",
// "\344\270\255.txt"). The literal is decoded so that the path names the real file again.
std::string unquote_path(std::string_view path) {
    if (path.size() < 2 || path.front() != '"' || path.back() != '"') return std::string(path);
    std::string out;
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        char c = path[i];
        if (c != '\\' || i + 2 >= path.size()) {
            out += c;
            continue;
        }
        char next = path[++i];
        if (next >= '0' && next <= '7') {
            int value = 0;
            int digits = 0;
            for (; digits < 3 && i + 1 < path.size() && path[i] >= '0' && path[i] <= '7'; ++digits, ++i)
                value = value * 8 + (path[i] - '0');
            --i;
            out += static_cast<char>(value);
            continue;
        }
        switch (next) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            default: out += next; break;
        }
    }
    return out;
}

}  // namespace

std::vector<StatusEntry> parse_status(const std::string& porcelain) {
    std::vector<StatusEntry> entries;
    for (std::string_view line : split_lines(porcelain)) {
        if (line.size() < 4) continue;
        StatusEntry entry;
        entry.status = std::string(trim_whitespace(line.substr(0, 2)));
        std::string_view path = trim_whitespace(line.substr(3));
        constexpr std::string_view kArrow = " -> ";
        if (auto arrow = path.rfind(kArrow); arrow != std::string_view::npos) path = path.substr(arrow + kArrow.size());
        entry.path = unquote_path(path);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace corvane::workspace
