#include "lib/engine/tool_shell.hpp"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "lib/core/app_identity.hpp"
#include "lib/core/environment.hpp"
#include "lib/core/file_path.hpp"
#include "lib/sandbox/program_path.hpp"
#include "lib/sandbox/sandbox_plan.hpp"
#include "platform/file_identity.hpp"
#include "platform/process.hpp"

#ifndef CORVANE_TOOL_SHELL_DIR
#define CORVANE_TOOL_SHELL_DIR ""
#endif

namespace corvane::engine {
namespace fs = std::filesystem;
namespace {

std::string env_folder(const char* name, const std::string& fallback) {
    std::string value = environment_text(name);
    return value.starts_with('/') ? value : fallback;
}

// The error_code overload gives false for a missing or unreachable path instead of throwing.
bool is_regular_file(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(utf8_path(path), error);
}

SandboxAvailability probe() {
    auto bwrap = sandbox::find_system_program("bwrap");
    if (!bwrap) return {false, "未找到 bwrap（请安装 bubblewrap）"};
    // A user namespace where the kernel allows one (a set-user-id bwrap on a kernel without
    // unprivileged ones cannot make it); without, the capabilities are still dropped.
    std::string reason;
    for (bool user_namespace : {true, false}) {
        platform::SpawnOptions options;
        options.argv = {*bwrap};
        for (auto& arg : sandbox::isolation_arguments(user_namespace)) options.argv.push_back(std::move(arg));
        options.argv.insert(options.argv.end(), {"--", "true"});
        options.capture_limit = 4096;
        auto output = platform::run_captured(options);
        if (!output) return {false, output.error()};
        if (output->code == 0) return {true, "", user_namespace};
        reason = output->err.substr(0, output->err.find('\n'));
        if (reason.starts_with("bwrap: ")) reason = reason.substr(7);
        if (reason.empty()) reason = "bwrap 退出码 " + std::to_string(output->code);
    }
    return {false, reason};
}

// Each folder is recorded the first time an engine starts with it there and kept for the app's
// run: one a command moved (or replaced) before a later engine start is still known by what it is.
sandbox::Places hidden_places(const std::vector<std::string>& hide) {
    static std::mutex mutex;
    static sandbox::Places recorded;
    std::lock_guard lock(mutex);
    for (auto& entry : sandbox::record_places(hide, platform::file_identity)) recorded.insert(entry);
    return recorded;
}

}  // namespace

std::string sandbox_policy_file(const UserFolders& folders) {
    return (utf8_path(folders.app_data) / "sandbox.json").string();
}

ShellChoice choose_shell(const char* user_shell) {
    if (user_shell && user_shell[0] == '/' && is_regular_file(user_shell) && sandbox::in_system_folder(user_shell)) {
        std::string name = utf8_path(user_shell).filename().string();
        if (name == "bash" || name == "zsh") return {name, user_shell};
    }
    return {"bash", sandbox::find_system_program("bash").value_or("/bin/bash")};
}

std::optional<std::string> find_tool_shell(const std::string& executable_dir, const std::string& name) {
    // An empty executable_dir must stay empty here, or the search would look in /tool-shell at the
    // root.
    for (const std::string& folder : {executable_dir.empty() ? std::string() : executable_dir + "/tool-shell",
                                      std::string(CORVANE_TOOL_SHELL_DIR)}) {
        if (folder.empty()) continue;
        std::string candidate = folder + "/" + name;
        if (is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

const SandboxAvailability& sandbox_availability() {
    // Initialised on the first call, once even with several threads; bubblewrap installed later is
    // noticed only after a restart.
    static const SandboxAvailability availability = probe();
    return availability;
}

sandbox::ToolShellSettings tool_shell_settings(const UserFolders& folders, const std::string& config_home,
                                               const std::string& real_shell) {
    const fs::path home = utf8_path(folders.home);
    const std::string data_home = env_folder("XDG_DATA_HOME", (home / ".local/share").string());
    const std::string cache_home = env_folder("XDG_CACHE_HOME", (home / ".cache").string());
    const std::string user_config = env_folder("XDG_CONFIG_HOME", (home / ".config").string());

    sandbox::ToolShellSettings settings;
    settings.policy_file = sandbox_policy_file(folders);
    settings.real_shell = real_shell;
    settings.home = folders.home;
    // The app's own folders, the engine's data (provider keys), and the user's runtime folder with
    // the session bus, the keyring and the gateway key file.
    settings.hide = {folders.app_data, (utf8_path(data_home) / "opencode").string(),
                     (utf8_path(cache_home) / kIdentifier).string(), (utf8_path(user_config) / kIdentifier).string()};
    if (std::string runtime = environment_text("XDG_RUNTIME_DIR"); runtime.starts_with('/')) {
        settings.hide.emplace_back(runtime);
    }
    if (!folders.runtime.empty()) settings.hide.push_back(folders.runtime);
    // The keyring files: offline-crackable, or clear under a blank password.
    settings.hide.push_back((utf8_path(data_home) / "keyrings").string());
    if (data_home != (home / ".local/share").string()) settings.hide.push_back((home / ".local/share/keyrings").string());
    settings.places = hidden_places(settings.hide);
    // The display's cookie: with it a command could drive the X server (and click "允许"). Hidden by
    // name, not recorded: xauth replaces the file whenever it adds a cookie (an ssh -X login, say),
    // and a command cannot move it (a mount point), nor the folders above it (bound onto themselves).
    settings.hide.push_back((home / ".Xauthority").string());
    if (std::string cookie = environment_text("XAUTHORITY"); cookie.starts_with('/')) settings.hide.push_back(cookie);
    // The engine's global configuration and the plugins it loads from its cache: what would change
    // the next turn's rules or run code outside the sandbox.
    settings.protect = {(utf8_path(config_home) / "opencode").string(), (home / ".opencode").string(),
                        (utf8_path(cache_home) / "opencode").string()};
    if (user_config != config_home) settings.protect.push_back((utf8_path(user_config) / "opencode").string());
    settings.program_folders = sandbox::system_program_folders();
    if (const std::string path = environment_text("PATH"); !path.empty()) {
        for (std::string_view rest = path; !rest.empty();) {
            const std::string_view folder = rest.substr(0, rest.find(':'));
            rest = folder.size() < rest.size() ? rest.substr(folder.size() + 1) : std::string_view();
            if (!folder.empty() && folder.front() == '/') settings.program_folders.emplace_back(folder);
        }
    }
    auto availability = sandbox_availability();
    if (!availability.available) settings.unavailable = availability.reason;
    settings.user_namespace = availability.user_namespace;
    return settings;
}

}  // namespace corvane::engine
