// run_command: one command typed in the panel's terminal, run in a folder; stop_command ends one.
#include <cerrno>

#include "lib/workspace/running_commands.hpp"
#include "lib/workspace/terminal_command.hpp"
#include "lib/workspace/text_rules.hpp"
#include "platform/process.hpp"

namespace corvane::workspace {

Result<Json> run_command(HostContext&, const std::string& path, const std::string& command,
                         const std::optional<std::string>& id) {
    // An empty folder would otherwise mean "the host's folder"; it names no folder at all.
    if (path.empty()) return fail("无法执行命令：" + platform::describe_errno(ENOENT));
    platform::SpawnOptions options;
    platform::use_command_interpreter(options, command);
    options.cwd = path;
    options.stdin_mode = platform::Stdio::Null;
    options.stdout_mode = platform::Stdio::Capture;
    options.stderr_mode = platform::Stdio::Capture;
    // Its own group, so a stop also ends what the shell started (a pipeline, a server).
    options.new_process_group = true;
    // A command that prints without end ("yes") must not grow the host until it is killed.
    options.capture_limit = kCommandOutputLimit;
    // A second command under a running one's id would leave the first beyond reach of a stop.
    if (id && !reserve_id(*id)) return fail("无法执行命令：该编号的命令仍在运行");
    auto child = platform::spawn(options);
    if (!child) {
        if (id) note_ended(*id);
        return fail("无法执行命令：" + child.error());
    }
    const int leader = (*child)->pid();
    if (id && !note_running(*id, leader)) (void)platform::kill_process_group(leader);
    auto output = (*child)->collect();
    if (id) note_ended(*id);
    if (!output) return fail("无法执行命令：" + output.error());
    return Json::object({{"code", output->code},
                         {"stdout", decode_utf8_lossy(output->out)},
                         {"stderr", decode_utf8_lossy(output->err)},
                         {"truncated", output->out_truncated || output->err_truncated}});
}

Result<Json> stop_command(HostContext&, const std::string& id) { return Json(stop_running(id)); }

}  // namespace corvane::workspace
