/*
 * Translates sandbox modes to names and back through one shared table, so the two directions
 * cannot drift apart.
 */
#include "lib/sandbox/sandbox_mode.hpp"

#include <array>
#include <utility>

namespace corvane::sandbox {
namespace {
constexpr std::array<std::pair<SandboxMode, std::string_view>, 3> kNames = {{
    {SandboxMode::WorkspaceWrite, "workspace-write"},
    {SandboxMode::ReadOnly, "read-only"},
    {SandboxMode::FullAccess, "full-access"},
}};
}  // namespace

std::string_view mode_name(SandboxMode mode) {
    for (const auto& [m, name] : kNames) {
        if (m == mode) return name;
    }
    // Reached only by a value that is not in the table, such as one made by a cast.
    return kNames[0].second;
}

// The match is exact and case-sensitive; any other text gives nullopt.
std::optional<SandboxMode> parse_mode(std::string_view name) {
    for (const auto& [m, n] : kNames) {
        if (n == name) return m;
    }
    return std::nullopt;
}

}  // namespace corvane::sandbox
