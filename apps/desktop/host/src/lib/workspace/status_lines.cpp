#include "lib/workspace/status_lines.hpp"

#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {

std::vector<StatusEntry> parse_status(const std::string& porcelain) {
    std::vector<StatusEntry> entries;
    for (std::string_view line : split_lines(porcelain)) {
        if (line.size() < 4) continue;
        StatusEntry entry;
        entry.status = std::string(trim_whitespace(line.substr(0, 2)));
        std::string_view path = trim_whitespace(line.substr(3));
        constexpr std::string_view kArrow = " -> ";
        if (auto arrow = path.rfind(kArrow); arrow != std::string_view::npos) path = path.substr(arrow + kArrow.size());
        entry.path = std::string(path);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace corvane::workspace
