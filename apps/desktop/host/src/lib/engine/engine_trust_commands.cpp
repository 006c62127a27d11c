/*
 * Reports whether a workspace's own engine configuration is trusted, and records the user's
 * answer. Both commands resolve the workspace to its canonical folder, read its configuration
 * afresh and reply through status_of. The choices share one JSON object keyed by that folder, and
 * one counts only while its digest equals the current one.
 */
#include "lib/engine/engine_trust_commands.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/engine/json_file.hpp"
#include "lib/engine/workspace_engine_config.hpp"
#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::engine {
namespace {

Json status_of(const std::string& folder, const WorkspaceEngineConfig& config, const Json& choices) {
    Json reply = to_json(config);
    const Json choice = choices.is_object() ? choices.value(folder, Json::object()) : Json::object();
    // An empty digest needs no choice: it yields decided true, trusted false.
    const bool decided = config.digest.empty() || (choice.is_object() && choice.value("digest", "") == config.digest);
    reply["workspace"] = folder;
    reply["decided"] = decided;
    // The order matters: decided with a non-empty digest implies choice is an object, which
    // value() requires.
    reply["trusted"] = decided && !config.digest.empty() && choice.value("trusted", false);
    return reply;
}

}  // namespace

std::string engine_trust_file(const UserFolders& folders) {
    return (utf8_path(folders.app_data) / "engine-trust.json").string();
}

Result<Json> engine_config_status(HostContext& ctx, const std::string& workspace) {
    if (!utf8_path(workspace).is_absolute()) return fail("工作区路径无效");
    const std::string folder = sandbox::canonical_folder(workspace);
    const auto config = read_workspace_engine_config(folder, ctx.folders.home);
    return status_of(folder, config, read_json_file(engine_trust_file(ctx.folders)).value_or(Json::object()));
}

Result<Json> engine_config_trust(HostContext& ctx, const std::string& workspace, const std::string& digest,
                                 bool trusted) {
    if (!utf8_path(workspace).is_absolute()) return fail("工作区路径无效");
    const std::string folder = sandbox::canonical_folder(workspace);
    const auto config = read_workspace_engine_config(folder, ctx.folders.home);
    // The digest passed in must match the files as they are now; an empty one is refused even if
    // both are empty.
    if (config.digest.empty() || config.digest != digest) return fail(kEngineConfigChanged);
    const std::string file = engine_trust_file(ctx.folders);
    Json choices = read_json_file(file).value_or(Json::object());
    if (!choices.is_object()) choices = Json::object();
    Json files = Json::object();
    for (const auto& [path, fingerprint] : config.fingerprints) files[path] = fingerprint;
    // Replaces the folder's whole entry, so a refusal also drops the fingerprints of an earlier
    // trust.
    choices[folder] = {{"digest", digest}, {"trusted", trusted}};
    if (trusted) choices[folder]["files"] = files;
    std::error_code ignored;
    std::filesystem::create_directories(utf8_path(ctx.folders.app_data), ignored);
    CORVANE_TRY_VOID(write_json_file(file, choices));
    return status_of(folder, config, choices);
}

}  // namespace corvane::engine
