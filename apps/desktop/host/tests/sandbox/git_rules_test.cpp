// Which configuration keys of a repository a command made are taken away: those that make git run
// a program (or read more configuration), and none that only describe the repository.
#include "lib/sandbox/git_rules.hpp"

#include <gtest/gtest.h>

namespace corvane::sandbox {
namespace {

TEST(RunsAProgram, TakesKeysThatNameProgramsAndKeepsTheRepositorysOwn) {
    struct Case {
        const char* key;
        bool runs;
    };
    const Case cases[] = {
        {"core.hookspath", true},
        {"core.fsmonitor", true},
        {"core.sshcommand", true},
        {"core.pager", true},
        {"filter.lfs.process", true},
        {"diff.external", true},
        {"diff.png.textconv", true},
        {"include.path", true},
        {"includeIf.gitdir:/w/.path", true},
        {"gpg.ssh.program", true},
        {"credential.helper", true},
        {"remote.origin.uploadpack", true},
        {"submodule.m.update", true},
        {"Core.FSMonitor", true},
        {"core.repositoryformatversion", false},
        {"core.bare", false},
        {"core.worktree", false},
        {"remote.origin.url", false},
        {"remote.origin.fetch", false},
        {"branch.main.merge", false},
        {"submodule.m.url", false},
        {"user.email", false},
        {"extensions.objectformat", false},
    };
    for (const auto& [key, runs] : cases) EXPECT_EQ(runs_a_program(key), runs) << key;
}

}  // namespace
}  // namespace corvane::sandbox
