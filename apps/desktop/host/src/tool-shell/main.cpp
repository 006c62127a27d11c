// The shell the engine runs the agent's commands through. It removes the engine's and the app's
// secrets from the environment, then runs the user's shell with the engine's arguments inside a
// bubblewrap sandbox that matches the workspace's mode. Where the sandbox cannot run, the command
// still runs without the secrets, and the app says the sandbox is off.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/core/environment.hpp"
#include "lib/sandbox/program_path.hpp"
#include "lib/sandbox/sandbox_plan.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"
#include "tool-shell/hidden_places.hpp"
#include "tool-shell/sandbox_run.hpp"

extern char** environ;

namespace {
int refuse(const std::string& why) {
    const std::string line = "corvane-tool-shell: " + why + "\n";
    (void)::write(STDERR_FILENO, line.data(), line.size());
    return 126;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    auto settings = sandbox::parse_settings(environment_text(sandbox::kSettingsVariable));
    // Without the host's settings there is no telling what to hide: refuse rather than run open.
    if (!settings) return refuse(settings.error());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    const std::vector<std::string> bus_sockets =
        sandbox::bus_socket_paths(environment_text("DBUS_SESSION_BUS_ADDRESS"));
    environment = sandbox::tool_environment(environment);

    std::vector<std::string> command = {settings->real_shell};
    for (int i = 1; i < argc; ++i) command.emplace_back(argv[i]);

    // Never from PATH: a command could have put a "bwrap" in a folder there.
    auto bwrap = sandbox::find_system_program("bwrap");
    if (settings->unavailable || !bwrap) return tool_shell::exec_plain(command, environment);

    // A hidden folder that was moved is hidden where it is now; one that cannot be found stops the command.
    auto hidden = tool_shell::locate_hidden(*settings);
    if (!hidden) {
        const std::string line = hidden.error() + "\n";
        (void)::write(STDERR_FILENO, line.data(), line.size());
        return 126;
    }
    for (const auto& line : hidden->moved) {
        const std::string text = line + "\n";
        (void)::write(STDERR_FILENO, text.data(), text.size());
    }
    settings->hide = std::move(hidden->hide);

    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return refuse("the working folder is gone");
    auto plan = sandbox::plan_sandbox(*settings, sandbox::read_policy_file(settings->policy_file), cwd, bus_sockets);
    return tool_shell::run_sandboxed(*bwrap, sandbox::bwrap_arguments(plan, command), environment, plan);
}
