// Placeholder bodies: each answers with a plain error until its real body is built.
#include "lib/workspace/workspace_commands.hpp"

namespace corvane::workspace {
// Answers workspace, file, shell and desktop commands with a failed Result whose text names the
// command, so a caller that checks the Result takes its ordinary error path instead of reading an
// empty success. The parameters are unnamed because no body reads them: no process starts, no file
// or folder is touched, and the context stays as it was, so the calls need no order.
Result<Json> workspace_review(HostContext&, const std::string&) { return fail("Command workspace_review is not available yet"); }
Result<Json> workspace_diff(HostContext&, const std::string&, const std::string&) { return fail("Command workspace_diff is not available yet"); }
Result<Json> workspace_init_git(HostContext&, const std::string&) { return fail("Command workspace_init_git is not available yet"); }
Result<Json> workspace_files(HostContext&, const std::string&) { return fail("Command workspace_files is not available yet"); }
Result<Json> read_text_file(HostContext&, const std::string&) { return fail("Command read_text_file is not available yet"); }
Result<Json> run_command(HostContext&, const std::string&, const std::string&) { return fail("Command run_command is not available yet"); }
Result<Json> open_path(HostContext&, const std::string&) { return fail("Command open_path is not available yet"); }
Result<Json> reveal_path(HostContext&, const std::string&) { return fail("Command reveal_path is not available yet"); }
Result<Json> open_external(HostContext&, const std::string&) { return fail("Command open_external is not available yet"); }
// user_files.cpp defines this signature too, as it does save_session_file below. Neither is
// inline, so one program can link just one definition of each.
Result<Json> default_workspace(HostContext&) { return fail("Command default_workspace is not available yet"); }
Result<Json> save_session_file(HostContext&, const std::string&, const std::string&) { return fail("Command save_session_file is not available yet"); }
Result<Json> install_skill(HostContext&, const std::string&, const std::string&) { return fail("Command install_skill is not available yet"); }

}  // namespace corvane::workspace
