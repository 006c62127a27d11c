// run_command: one shell command in a folder for the panel's terminal.
#include <cerrno>

#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/workspace_commands.hpp"
#include "platform/process.hpp"

namespace corvane::workspace {

Result<Json> run_command(HostContext&, const std::string& path, const std::string& command) {
    // An empty folder would otherwise mean "the host's folder"; it names no folder at all.
    if (path.empty()) return fail("无法执行命令：" + platform::describe_os_error(ENOENT));
    platform::SpawnOptions options;
    options.argv = {"/bin/sh", "-c", command};
    options.cwd = path;
    options.stdin_mode = platform::Stdio::Null;
    auto output = platform::run_captured(std::move(options));
    if (!output) return fail("无法执行命令：" + output.error());
    return Json::object({{"code", output->code},
                         {"stdout", decode_utf8_lossy(output->out)},
                         {"stderr", decode_utf8_lossy(output->err)}});
}

}  // namespace corvane::workspace
