#include "lib/workspace/git_runner.hpp"

#include "lib/workspace/text_rules.hpp"
#include "platform/process.hpp"

namespace corvane::workspace {
namespace {

Result<ChildProcess::Output> start_git(const std::string& folder, const std::vector<std::string>& args) {
    platform::SpawnOptions options;
    options.argv = {"git", "-C", folder};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    // The review polls while the agent may run git in the same repository: never take the
    // index lock just to refresh cached file stats, so the agent's own commands do not fail.
    options.extra_env = {{"GIT_OPTIONAL_LOCKS", "0"}};
    return platform::run_captured(std::move(options));
}

}  // namespace

std::optional<GitRun> try_git(const std::string& folder, const std::vector<std::string>& args) {
    auto output = start_git(folder, args);
    if (!output) return std::nullopt;
    return GitRun{output->code, decode_utf8_lossy(output->out), decode_utf8_lossy(output->err)};
}

Result<std::string> run_git(const std::string& folder, const std::vector<std::string>& args) {
    auto output = start_git(folder, args);
    if (!output) return fail("无法执行 git：" + output.error());
    if (output->code != 0) return fail(std::string(trim_whitespace(decode_utf8_lossy(output->err))));
    return decode_utf8_lossy(output->out);
}

}  // namespace corvane::workspace
