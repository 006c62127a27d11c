#include "lib/sandbox/sandbox_policy.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvane::sandbox {
namespace fs = std::filesystem;

Policy policy_from_json(const Json& json) {
    Policy policy;
    if (!json.is_object()) return policy;
    auto workspaces = json.find("workspaces");
    if (workspaces == json.end() || !workspaces->is_object()) return policy;
    for (const auto& [folder, mode] : workspaces->items()) {
        if (!mode.is_string() || folder.empty()) continue;
        if (auto parsed = parse_mode(mode.get<std::string>())) policy[folder] = *parsed;
    }
    return policy;
}

Json policy_to_json(const Policy& policy) {
    Json workspaces = Json::object();
    for (const auto& [folder, mode] : policy) workspaces[folder] = std::string(mode_name(mode));
    return Json{{"workspaces", workspaces}};
}

Policy read_policy_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return policy_from_json(Json::parse(text.str(), nullptr, false));
}

std::string canonical_folder(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) resolved = fs::path(path).lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool is_within(const std::string& path, const std::string& root) {
    if (root == "/") return path.starts_with("/");
    return path == root || (path.starts_with(root) && path[root.size()] == '/');
}

std::optional<WorkspaceMode> workspace_of(const Policy& policy, const std::string& folder) {
    std::optional<WorkspaceMode> found;
    for (const auto& [workspace, mode] : policy) {
        if (is_within(folder, workspace) && (!found || workspace.size() > found->workspace.size())) {
            found = WorkspaceMode{workspace, mode};
        }
    }
    return found;
}

}  // namespace corvane::sandbox
