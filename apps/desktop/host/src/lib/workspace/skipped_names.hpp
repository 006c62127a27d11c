#pragma once
// Dependency, build and tool folders (and one macOS file) that file listings leave out.
#include <algorithm>
#include <array>
#include <string_view>

namespace corvane::workspace {

inline constexpr std::array<std::string_view, 10> kSkippedNames = {
    ".git", "node_modules", "target", "dist", "build", ".next", "Pods", ".venv", "__pycache__", ".DS_Store",
};

inline bool is_skipped_name(std::string_view name) {
    return std::find(kSkippedNames.begin(), kSkippedNames.end(), name) != kSkippedNames.end();
}

}  // namespace corvane::workspace
