#include "lib/workspace/git_runner.hpp"

#include <iterator>
#include <set>
#include <string_view>

#include "lib/sandbox/program_path.hpp"
#include "lib/workspace/text_rules.hpp"
#include "platform/process.hpp"

namespace corvane::workspace {

std::string& git_program() {
    // From the system's folders, never from a PATH folder an agent's command could write.
    static std::string program = sandbox::system_program("git");
    return program;
}

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Variables of the host's own environment that point git at another repository, index or object
// store, or hand it configuration: a run sees only the repository it is given.
constexpr const char* kRepositoryVariables[] = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_COMMON_DIR",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_NAMESPACE",
    "GIT_CEILING_DIRECTORIES",
    "GIT_DISCOVERY_ACROSS_FILESYSTEM",
    "GIT_CONFIG_PARAMETERS",
    "GIT_GRAFT_FILE",
    "GIT_REPLACE_REF_BASE",
    "GIT_SHALLOW_FILE",
    "GIT_QUARANTINE_PATH",
    "GIT_PREFIX",
};

Result<ChildProcess::Output> spawn_git(const PinnedRepository& where, const std::vector<std::string>& args, Env env) {
    platform::SpawnOptions options;
    options.argv = {git_program(), "-C", where.folder};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.removed_env.assign(std::begin(kRepositoryVariables), std::end(kRepositoryVariables));
    if (!where.git_dir.empty()) env.emplace_back("GIT_DIR", where.git_dir);
    if (!where.work_tree.empty()) env.emplace_back("GIT_WORK_TREE", where.work_tree);
    // The review polls while the agent may run git in the same repository: never take the
    // index lock just to refresh cached file stats, so the agent's own commands do not fail.
    env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
    options.extra_env = std::move(env);
    return platform::run_captured(std::move(options));
}

// The filter drivers the repository's own configuration defines or redefines
// ("filter.<name>.clean" and the like in .git/config or a file it includes). Those of the user's
// own configuration (git-lfs, say) are the user's programs and keep working.
std::set<std::string> repository_drivers(const PinnedRepository& where, std::string_view section) {
    std::set<std::string> names;
    auto listed =
        spawn_git(where, {"config", "--show-scope", "-z", "--get-regexp", "^" + std::string(section) + "\\."}, {});
    if (!listed || listed->code != 0) return names;
    // Records of "scope\0key\nvalue\0".
    std::string_view rest(listed->out);
    auto next_field = [&rest] {
        auto end = rest.find('\0');
        std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return field;
    };
    while (!rest.empty()) {
        const std::string_view scope = next_field();
        const std::string_view entry = next_field();
        if (scope != "local" && scope != "worktree") continue;
        std::string_view key = entry.substr(0, entry.find('\n'));
        auto last_dot = key.rfind('.');
        const std::size_t prefix = section.size() + 1;
        if (last_dot != std::string_view::npos && last_dot > prefix)
            names.emplace(key.substr(prefix, last_dot - prefix));
    }
    return names;
}

// A folder may come from anywhere, and its own configuration names programs that status, diff
// and restore would run. These settings turn off the file-system monitor, hooks and its filter
// drivers (diffs also get --no-ext-diff and --no-textconv). They go through the environment,
// which keeps a key and its value apart whatever characters a driver's name holds.
Env without_repository_programs(const PinnedRepository& where, bool filters, bool merges, bool identity,
                                const GitExtras& extras) {
    Env settings = {{"core.fsmonitor", "false"}, {"core.hooksPath", "/dev/null"}};
    // An author git would guess from the account and host name is never one the user chose.
    if (identity) settings.emplace_back("user.useConfigOnly", "true");
    if (filters) {
        for (const auto& name : repository_drivers(where, "filter")) {
            for (const char* key : {".clean", ".smudge", ".process"}) settings.emplace_back("filter." + name + key, "");
            settings.emplace_back("filter." + name + ".required", "false");
        }
    }
    // A merge driver the repository names is its program too; git's own three-way merge of the
    // file takes its place, so a merge never runs it and still marks what conflicts.
    if (merges) {
        for (const auto& name : repository_drivers(where, "merge")) {
            settings.emplace_back("merge." + name + ".driver", "'" + git_program() + "' merge-file %A %O %B");
            settings.emplace_back("merge." + name + ".recursive", "binary");
        }
    }
    settings.insert(settings.end(), extras.config.begin(), extras.config.end());
    Env env = {{"GIT_CONFIG_COUNT", std::to_string(settings.size())}};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(i), settings[i].first);
        env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(i), settings[i].second);
    }
    env.insert(env.end(), extras.env.begin(), extras.env.end());
    return env;
}

Result<ChildProcess::Output> start_git(const PinnedRepository& where, const std::vector<std::string>& args,
                                       const GitExtras& extras = {}) {
    const std::string command = args.empty() ? "" : args.front();
    std::vector<std::string> guarded = args;
    if (command == "diff") {
        guarded.insert(guarded.begin() + 1, {"--no-ext-diff", "--no-textconv", "--ignore-submodules=dirty"});
    } else if (command == "status") {
        // A submodule's own configuration is not ours to turn off: its inside is not looked at.
        guarded.insert(guarded.begin() + 1, "--ignore-submodules=dirty");
    }
    // The commands that read or write file contents, where a filter would run.
    const bool merges = command == "merge";
    const bool filters = command == "diff" || command == "status" || command == "restore" || command == "rm" ||
                         command == "apply" || command == "add" || command == "commit" || command == "worktree" ||
                         command == "reset" || command == "switch" || merges;
    const bool identity = command == "commit" || command == "var" || command == "commit-tree" || merges;
    return spawn_git(where, guarded, without_repository_programs(where, filters, merges, identity, extras));
}

Result<std::string> finished(Result<ChildProcess::Output> output) {
    if (!output) return fail("无法执行 git：" + output.error());
    if (output->code != 0) return fail(std::string(trim_whitespace(decode_utf8_lossy(output->err))));
    return decode_utf8_lossy(output->out);
}

}  // namespace

std::optional<GitRun> try_git(const PinnedRepository& repository, const std::vector<std::string>& args) {
    auto output = start_git(repository, args);
    if (!output) return std::nullopt;
    return GitRun{output->code, decode_utf8_lossy(output->out), decode_utf8_lossy(output->err)};
}

Result<std::string> run_git(const PinnedRepository& repository, const std::vector<std::string>& args) {
    return finished(start_git(repository, args));
}

Result<std::string> run_git_with_index(const PinnedRepository& repository, const std::string& index_file,
                                       const std::vector<std::string>& args) {
    return finished(start_git(repository, args, GitExtras{{}, {{"GIT_INDEX_FILE", index_file}}}));
}

Result<std::string> run_git(const PinnedRepository& repository, const std::vector<std::string>& args,
                            const GitExtras& extras) {
    return finished(start_git(repository, args, extras));
}

Result<std::string> run_git(const std::string& folder, const std::vector<std::string>& args) {
    return finished(start_git(PinnedRepository{folder, "", ""}, args));
}

}  // namespace corvane::workspace
