#include "lib/bridge/headless.hpp"

#include "lib/bridge/command_description.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/process_context.hpp"
#include "lib/core/host_context.hpp"
#include "lib/core/json_parse.hpp"
#include "lib/engine/engine_commands.hpp"

namespace corvane::bridge {

int run_headless(int argc, char** argv, std::ostream& out, std::ostream& err,
                 std::span<const CommandEntry> window_shell_table) {
    if (argc < 1) {
        err << "usage: --invoke NAME ['JSON arguments']\n";
        return 2;
    }
    Json args = Json::object();
    if (argc >= 2) {
        auto parsed = parse_json(argv[1]);
        if (parsed.value.is_discarded() || parsed.too_deep) {
            err << (parsed.too_deep ? kJsonTooDeep : "arguments are not valid JSON") << "\n";
            return 2;
        }
        args = std::move(parsed.value);
    }
    AgentState agent;
    HostContext ctx = make_host_context(agent);
    CommandReply reply = invoke_now(ctx, argv[0], args, window_shell_table);
    engine::terminate_engine_at_exit(agent);  // the runner exits now, as the app would
    if (!reply.ok) {
        // The text alone for a reader; the whole error, code and all, for a program.
        err << reply.value["message"].get<std::string>() << "\n";
        out << reply.value.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        return 1;
    }
    out << reply.value.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

void print_command_description(std::ostream& out, std::span<const CommandEntry> window_shell_table) {
    out << describe_commands(window_shell_table).dump(2) << "\n";
}

}  // namespace corvane::bridge
