/*
 * Answers the page's questions about a workspace's sandbox mode and stores its changes. Both
 * commands go through one function that reads the policy file, writes it back only when something
 * changes, and replies with the mode and whether the sandbox can run here.
 */
#include "lib/sandbox/sandbox_commands.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/engine/json_file.hpp"
#include "lib/engine/tool_shell.hpp"
#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::sandbox {
namespace {

Result<Json> record(HostContext& ctx, const std::string& workspace, std::optional<SandboxMode> mode) {
    if (!utf8_path(workspace).is_absolute()) return fail("工作区路径无效");
    const std::string file = engine::sandbox_policy_file(ctx.folders);
    const std::string folder = canonical_folder(workspace);
    Policy policy = read_policy_file(file);
    auto known = policy.find(folder);
    // Asking about a known workspace writes nothing; a first query stores the default, and a given
    // mode is stored even if it equals the old one.
    if (mode || known == policy.end()) {
        policy[folder] = mode.value_or(kDefaultMode);
        std::error_code ignored;
        std::filesystem::create_directories(utf8_path(ctx.folders.app_data), ignored);
        CORVANE_TRY_VOID(engine::write_json_file(file, policy_to_json(policy)));
    }
    const auto& availability = engine::sandbox_availability();
    // The entry exists by now, so this lookup inserts nothing.
    return Json{{"available", availability.available},
                {"mode", std::string(mode_name(policy[folder]))},
                {"reason", availability.reason},
                {"workspace", folder}};
}

}  // namespace

Result<Json> sandbox_status(HostContext& ctx, const std::string& workspace) {
    return record(ctx, workspace, std::nullopt);
}

Result<Json> sandbox_set_mode(HostContext& ctx, const std::string& workspace, const std::string& mode) {
    auto parsed = parse_mode(mode);
    // Without this stop an unknown name would reach `record` as an empty mode and pass for a plain
    // status query.
    if (!parsed) return fail(kUnknownSandboxMode);
    return record(ctx, workspace, parsed);
}

}  // namespace corvane::sandbox
