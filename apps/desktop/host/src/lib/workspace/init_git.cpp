// workspace_init_git: turns a plain folder into a repository.
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/init_git.hpp"

namespace corvane::workspace {

Result<Json> workspace_init_git(HostContext&, const std::string& path) {
    auto out = run_git(path, {"init"});
    if (!out) return std::move(out).take_error();
    return Json(nullptr);
}

}  // namespace corvane::workspace
