/*
 * Answers the page's questions about a workspace's sandbox mode and stores changes in the policy
 * file. Both public calls go through one helper that reads the file, updates it if needed and
 * builds the reply; they differ in whether a mode is passed.
 */
#include "lib/engine/sandbox_commands.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/engine/json_file.hpp"
#include "lib/engine/tool_shell.hpp"
#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::engine {
namespace {

Result<Json> record(HostContext& ctx, const std::string& workspace, std::optional<sandbox::SandboxMode> mode) {
    if (!utf8_path(workspace).is_absolute()) return fail("工作区路径无效");
    const std::string file = sandbox_policy_file(ctx.folders);
    const std::string folder = sandbox::canonical_folder(workspace);
    sandbox::Policy policy = sandbox::read_policy_file(file);
    auto known = policy.find(folder);
    // A status query for a recorded folder skips the write; a given mode, or a folder not yet
    // recorded, goes to disk before the reply is built.
    if (mode || known == policy.end()) {
        policy[folder] = mode.value_or(sandbox::kDefaultMode);
        std::error_code ignored;
        // A failure here is left to the write below, whose result is checked.
        std::filesystem::create_directories(utf8_path(ctx.folders.app_data), ignored);
        CORVANE_TRY_VOID(write_json_file(file, sandbox::policy_to_json(policy)));
    }
    const auto& availability = sandbox_availability();
    return Json{{"available", availability.available},
                {"mode", std::string(sandbox::mode_name(policy[folder]))},
                {"reason", availability.reason},
                {"workspace", folder}};
}

}  // namespace

Result<Json> sandbox_status(HostContext& ctx, const std::string& workspace) {
    return record(ctx, workspace, std::nullopt);
}

Result<Json> sandbox_set_mode(HostContext& ctx, const std::string& workspace, const std::string& mode) {
    auto parsed = sandbox::parse_mode(mode);
    if (!parsed) return fail(kUnknownSandboxMode);
    return record(ctx, workspace, parsed);
}

}  // namespace corvane::engine
