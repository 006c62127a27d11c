/*
 * Turns saved workspace modes into a Policy map and finds which entry governs a folder. File text
 * passes through policy_from_json, and workspace_of then picks the deepest entry that is_within
 * accepts. Both compare plain strings, so callers must pass folders through canonical_folder
 * before storing or looking them up.
 */
#include "lib/sandbox/sandbox_policy.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "lib/core/file_path.hpp"

namespace corvane::sandbox {
namespace fs = std::filesystem;

Policy policy_from_json(const Json& json) {
    Policy policy;
    if (!json.is_object()) return policy;
    auto workspaces = json.find("workspaces");
    if (workspaces == json.end() || !workspaces->is_object()) return policy;
    for (const auto& [folder, mode] : workspaces->items()) {
        // An empty key is dropped because is_within would let an empty root hold every path that
        // starts with a separator.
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
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so gives an empty policy.
    return policy_from_json(Json::parse(text.str(), nullptr, false));
}

namespace {

// Windows takes "/" as well as its own "\\".
bool is_separator(char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); }

}  // namespace

std::string canonical_folder(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(utf8_path(path), error), error);
    // The fallback works on the text alone and leaves symlinks unresolved: "/a/./b/../c" becomes
    // "/a/c".
    if (error) resolved = utf8_path(path).lexically_normal();
    std::string text = resolved.string();
    // The root keeps its separator: "C:" alone would name the drive's current folder.
    const std::size_t root = resolved.root_path().string().size();
    while (text.size() > std::max<std::size_t>(root, 1) && is_separator(text.back())) text.pop_back();
    return text;
}

bool is_within(const std::string& path, const std::string& root) {
    // A shared prefix is not enough: "/w/app2" starts with "/w/app", but the next character is
    // "2", so it lies outside.
    if (!path.starts_with(root)) return false;
    // A root that ends in a separator ("/", "C:\\") holds everything that starts with it.
    return path.size() == root.size() || (!root.empty() && is_separator(root.back())) ||
           is_separator(path[root.size()]);
}

std::optional<WorkspaceMode> workspace_of(const Policy& policy, const std::string& folder) {
    std::optional<WorkspaceMode> found;
    for (const auto& [workspace, mode] : policy) {
        // With "/w" and "/w/app" stored, "/w/app/src" gets the mode of "/w/app". Two different
        // roots of one folder cannot have equal length, so there are no ties.
        if (is_within(folder, workspace) && (!found || workspace.size() > found->workspace.size())) {
            found = WorkspaceMode{workspace, mode};
        }
    }
    return found;
}

}  // namespace corvane::sandbox
