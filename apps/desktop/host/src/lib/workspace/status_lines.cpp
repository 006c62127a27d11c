#include "lib/workspace/status_lines.hpp"

#include <string_view>

#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {

std::vector<StatusEntry> parse_status(const std::string& porcelain) {
    // "XY PATH\0", and for a rename or copy "XY NEW\0OLD\0": paths as they are, unquoted, so a
    // name holding " -> " or a quote reads as itself.
    std::vector<StatusEntry> entries;
    std::string_view rest(porcelain);
    bool skip_old_path = false;
    while (!rest.empty()) {
        auto end = rest.find('\0');
        std::string_view record = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (skip_old_path) {
            skip_old_path = false;
            entries.back().from = std::string(record);
            continue;
        }
        if (record.size() < 4) continue;
        std::string_view code = record.substr(0, 2);
        skip_old_path = code.find_first_of("RC") != std::string_view::npos;
        entries.push_back({std::string(trim_whitespace(code)), std::string(record.substr(3)), ""});
    }
    return entries;
}

}  // namespace corvane::workspace
