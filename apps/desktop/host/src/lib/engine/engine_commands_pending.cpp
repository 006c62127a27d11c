// Placeholder bodies: each answers with a plain error until its real body is built.
#include "lib/engine/engine_commands.hpp"

namespace corvane::engine {
Result<Json> opencode_start(HostContext&, const std::string&, const std::string&, const std::string&, const std::vector<std::string>&) { return fail("Command opencode_start is not available yet"); }
Result<Json> opencode_stop(HostContext&) { return fail("Command opencode_stop is not available yet"); }
Result<Json> opencode_forget(HostContext&) { return fail("Command opencode_forget is not available yet"); }
Result<Json> opencode_merge_config(HostContext&, const Json&) { return fail("Command opencode_merge_config is not available yet"); }
void terminate_engine_at_exit(AgentState&) {}

}  // namespace corvane::engine
