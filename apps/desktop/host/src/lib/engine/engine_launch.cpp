#include "lib/engine/engine_launch.hpp"

#include <array>
#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/core/hex.hpp"
#include "lib/core/json.hpp"
#include "lib/engine/engine_config.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"
#include "platform/atomic_file.hpp"
#include "platform/loopback_listener.hpp"
#include "platform/os_error.hpp"
#include "platform/private_folder.hpp"
#include "platform/secure_random.hpp"

namespace corvane::engine {

Result<std::uint16_t> pick_free_port() {
    CORVANE_TRY(auto listener, platform::open_loopback_listener());
    return listener->port();  // closed again on return
}

Result<std::string> make_engine_password() {
    std::array<std::uint8_t, 24> bytes{};
    CORVANE_TRY_VOID(platform::fill_secure_random(bytes));
    return to_hex(bytes);
}

Result<void> write_gateway_key(const EnginePaths& paths, const std::string& key) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = utf8_path(paths.key_folder);
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
    if (!error) fs::create_directory(folder, error);
    // An existing folder is taken only as a real folder, and is made private again.
    if (!error && fs::symlink_status(folder, error).type() != fs::file_type::directory && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) return fail(platform::describe_error(error));
    CORVANE_TRY_VOID(platform::make_folder_private(paths.key_folder));
    return platform::replace_file_atomically(paths.key_file, key, platform::FileAccess::OwnerOnly);
}

void remove_gateway_key(const EnginePaths& paths) {
    std::error_code ignored;
    std::filesystem::remove(utf8_path(paths.key_file), ignored);
}

std::vector<std::string> engine_command_line(const std::string& program, std::uint16_t port,
                                             const std::vector<std::string>& page_origins) {
    std::vector<std::string> argv = {program, "serve", "--hostname", "127.0.0.1", "--port", std::to_string(port)};
    // The page reads the event stream with the web view's own requests, so the engine must allow
    // the origins the page is served from, and no other.
    for (const auto& origin : page_origins) {
        argv.emplace_back("--cors");
        argv.push_back(origin);
    }
    argv.emplace_back("--log-level");
    argv.emplace_back("WARN");
    return argv;
}

std::vector<std::pair<std::string, std::string>> engine_environment(const EngineEnvironment& env) {
    return {
        {"OPENCODE_CONFIG", env.paths.config_file},
        {"OPENCODE_DB", env.paths.db_file},
        {"XDG_CONFIG_HOME", env.config_home},
        {"OPENCODE_SERVER_PASSWORD", env.password},
        // Read after the workspace's own configuration, so no workspace can undo either setting.
        // Turn undo puts files back from the host's snapshots; the engine's revert only hides
        // messages, and its own snapshots would restore the files a second time.
        {"OPENCODE_CONFIG_CONTENT",
         Json{{"plugin", Json::array({env.plugin})}, {"shell", env.tool_shell}, {"snapshot", false}}.dump()},
        {sandbox::kSettingsVariable, env.tool_shell_settings},
        // A workspace's own engine configuration (opencode.json, .opencode/: plugins, MCP
        // servers, rules) would run code in the engine and loosen its rules: a folder is data.
        {"OPENCODE_DISABLE_PROJECT_CONFIG", "1"},
        {"OPENCODE_DISABLE_AUTOUPDATE", "1"},
        // Every model comes from the gateway; the public model catalogue is never needed.
        {"OPENCODE_DISABLE_MODELS_FETCH", "1"},
    };
}

}  // namespace corvane::engine
