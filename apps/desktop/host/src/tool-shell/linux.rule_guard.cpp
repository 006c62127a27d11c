/*
 * After a command, looks for changes to git's rule files that would make git run a program, and
 * undoes them. Files the plan watches are moved aside first, then the repositories around the
 * workspace are checked, then submodules and worktrees of the repositories the plan already knew.
 * Moving aside means renaming to a free ".blocked" name in the same folder, so nothing is lost to
 * the user. Configurations are edited by git itself where possible and moved aside where not. Each
 * successful step adds a line to the list the caller shows.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "lib/sandbox/git_rules.hpp"
#include "lib/sandbox/program_path.hpp"
#include "tool-shell/rule_guard.hpp"

namespace corvane::tool_shell {
namespace fs = std::filesystem;
namespace {

// A dangling symlink counts as existing, because lstat looks at the link itself.
bool exists_no_follow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

fs::file_type type_of(const std::string& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// Git's output for `args`, run from / with no configuration but the file it is given; nothing when
// it fails. Only reading and editing one file: git runs no program for that.
std::optional<std::string> run_git(const std::string& git, const std::vector<std::string>& args) {
    int out[2];
    // Both ends close on exec, while the child's copy made by dup2 stays open as its standard
    // output.
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> argv = {git};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers reach into the strings of argv, which must not change before execve.
    std::vector<char*> c_args;
    for (auto& a : argv) c_args.push_back(a.data());
    c_args.push_back(nullptr);
    static const char* const kEnvironment[] = {"PATH=/usr/bin:/bin", "HOME=/", "LC_ALL=C", "GIT_CONFIG_NOSYSTEM=1",
                                               "GIT_CONFIG_GLOBAL=/dev/null", nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (::chdir("/") != 0) ::_exit(127);
        ::execve(c_args[0], c_args.data(), const_cast<char* const*>(kEnvironment));
        ::_exit(127);
    }
    ::close(out[1]);
    // Reads to the end before waiting: a child blocked on a full pipe would never exit.
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// Copies a regular file to a new name, following no link at either end.
bool copy_without_links(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    // O_EXCL makes the copy fail if the name has been taken meanwhile, instead of writing over
    // what is there.
    int out = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)
                  ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                  : -1;
    bool ok = out >= 0;
    char buffer[8192];
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A short write counts as failure, so a truncated copy is never reported as a good one.
        ok = ::write(out, buffer, static_cast<std::size_t>(n)) == n;
    }
    ::close(in);
    if (out >= 0) ::close(out);
    return ok;
}

// One pass over one plan. It keeps a reference, so the plan must outlive it, and run() moves the
// result out, so it is meant to be called once.
class Undo {
public:
    explicit Undo(const sandbox::SandboxPlan& plan) : plan_(plan), known_(plan.git_dirs) {
        git_ = sandbox::find_system_program("git");
    }

    std::vector<std::string> run() {
        for (const auto& path : plan_.watched) {
            if (exists_no_follow(path)) aside(path);
        }
        for (const auto& place : sandbox::git_places(plan_.workspace, plan_.cwd)) {
            const std::string dot_git = place + "/.git";
            if (!changeable(dot_git) || !exists_no_follow(dot_git)) continue;
            auto git_dir = sandbox::git_dir_of(dot_git);
            // A git folder the command could not write is the user's own, as it was.
            if (git_dir && changeable(*git_dir)) check_repo(*git_dir, 0);
        }
        // The plan's own repositories are in known_ from the start, so check_repo would return at
        // once for them; only what hangs below them is examined here.
        for (const auto& git_dir : plan_.git_dirs) {
            if (!changeable(git_dir)) continue;
            for (const auto& module : sandbox::module_dirs(git_dir)) check_repo(module, 1);
            check_new_worktrees(git_dir);
        }
        return std::move(done_);
    }

private:
    bool changeable(const std::string& path) const {
        auto within = [&](const std::vector<std::string>& roots) {
            return std::any_of(roots.begin(), roots.end(), [&](const auto& r) { return sandbox::is_within(path, r); });
        };
        // Hidden wins over writable: a path under both kinds of root is left alone.
        return within(plan_.writable) && !within(plan_.hidden);
    }

    bool known(const std::string& git_dir) const {
        return std::find(known_.begin(), known_.end(), git_dir) != known_.end();
    }

    std::optional<std::string> blocked_name(const std::string& path) const {
        // Tries config.blocked, then config.blocked-1, and so on up to config.blocked-999.
        for (int n = 0; n < 1000; ++n) {
            std::string target = path + ".blocked" + (n ? "-" + std::to_string(n) : "");
            if (!exists_no_follow(target)) return target;
        }
        return std::nullopt;
    }

    void aside(const std::string& path) {
        auto target = blocked_name(path);
        if (target && ::rename(path.c_str(), target->c_str()) == 0) done_.push_back(path + " 已移到 " + *target);
    }

    // No value means the file could not be read as a configuration; an empty list means it was
    // read and names no program. check_config treats the two differently.
    std::optional<std::vector<std::string>> keys_of(const std::string& config) const {
        if (!git_) return std::nullopt;
        auto text = run_git(*git_, {"config", "--file", config, "--no-includes", "--null", "--name-only", "--list"});
        if (!text) return std::nullopt;
        std::vector<std::string> keys;
        // Keys are separated by NUL. For "core.bare" and "core.hookspath" the first ends at 9, the
        // second runs from 10 to 24, and `at` becomes 25, the size, which ends the loop.
        for (std::size_t at = 0; at < text->size();) {
            std::size_t end = text->find('\0', at);
            if (end == std::string::npos) end = text->size();
            std::string key = text->substr(at, end - at);
            if (sandbox::runs_a_program(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
            at = end + 1;
        }
        return keys;
    }

    // A new configuration keeps what it says about the repository and loses what names a program;
    // the file as the command left it stays beside it, where git does not read it.
    void check_config(const std::string& config) {
        const auto type = type_of(config);
        if (type == fs::file_type::not_found) return;
        // A symlink or folder in the configuration's place gets no keys, and so is moved aside
        // whole.
        auto keys = type == fs::file_type::regular ? keys_of(config) : std::nullopt;
        if (!keys) return aside(config);
        if (keys->empty()) return;
        auto backup = blocked_name(config);
        std::error_code error;
        if (!backup || !copy_without_links(config, *backup)) return aside(config);
        for (const auto& key : *keys) {
            // A key with a subsection has two different dots: "filter.lfs.clean" drops the whole
            // section "filter.lfs", its harmless keys included. "core.hookspath" has a single dot,
            // so only that key goes.
            const auto first = key.find('.'), last = key.rfind('.');
            if (first != last) {
                (void)run_git(*git_, {"config", "--file", config, "--remove-section", key.substr(0, last)});
            } else {
                (void)run_git(*git_, {"config", "--file", config, "--unset-all", key});
            }
        }
        // The results of the removals are ignored, since a second key of a section already removed
        // makes git fail. This fresh listing decides instead.
        auto left = keys_of(config);
        if (!left || !left->empty()) {
            fs::remove(*backup, error);
            return aside(config);
        }
        std::string names;
        for (const auto& key : *keys) names += (names.empty() ? "" : "、") + key;
        done_.push_back("已从 " + config + " 删除 " + names + "（原文件在 " + *backup + "）");
    }

    void check_hooks(const std::string& hooks) {
        const auto type = type_of(hooks);
        if (type == fs::file_type::not_found) return;
        if (type != fs::file_type::directory) return aside(hooks);
        std::vector<std::string> planted;
        std::error_code error;
        for (fs::directory_iterator it(hooks, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // Git runs a hook by its exact name: its samples and what was moved aside never run.
            if (!name.ends_with(".sample") && name.find(".blocked") == std::string::npos) {
                planted.push_back(it->path().string());
            }
        }
        // Renamed only after the listing is finished, because changing a folder while iterating
        // over it may skip entries or show new ones.
        for (const auto& hook : planted) aside(hook);
    }

    void check_repo(const std::string& git_dir, int depth) {
        if (depth > 4 || known(git_dir) || !changeable(git_dir)) return;
        // Recorded before anything is followed, so a repository reached by two routes is checked
        // once and a cycle ends.
        known_.push_back(git_dir);
        check_config(git_dir + "/config");
        check_config(git_dir + "/config.worktree");
        // Sending git to another git folder is a worktree's, pointing back at its own repository.
        if (exists_no_follow(git_dir + "/commondir")) {
            auto common = sandbox::common_dir_of(git_dir);
            // known_ holds the plan's repositories and those already visited, so a commondir
            // leading to one of them may stay.
            if (!common || !known(*common)) aside(git_dir + "/commondir");
        }
        check_hooks(git_dir + "/hooks");
        for (const auto& module : sandbox::module_dirs(git_dir)) check_repo(module, depth + 1);
        check_new_worktrees(git_dir);
    }

    void check_new_worktrees(const std::string& git_dir) {
        for (const auto& worktree : sandbox::worktree_dirs(git_dir)) {
            if (known(worktree)) continue;
            known_.push_back(worktree);
            check_config(worktree + "/config.worktree");
            // A new worktree must point back at the very repository that lists it; any other
            // target, or one that can't be read, puts its commondir aside.
            if (sandbox::common_dir_of(worktree) != git_dir && exists_no_follow(worktree + "/commondir")) {
                aside(worktree + "/commondir");
            }
        }
    }

    const sandbox::SandboxPlan& plan_;
    std::vector<std::string> known_;
    std::optional<std::string> git_;
    std::vector<std::string> done_;
};

}  // namespace

std::vector<std::string> undo_rule_changes(const sandbox::SandboxPlan& plan) {
    // With no writable folder there is nothing the command could have changed.
    if (plan.writable.empty()) return {};
    return Undo(plan).run();
}

std::string undone_line(const std::vector<std::string>& undone) {
    std::string items;
    for (const auto& item : undone) items += (items.empty() ? "" : "；") + item;
    return "沙箱：已撤销命令对规则文件的更改（" + items +
           "）：它们决定沙箱外的 git 和内核运行什么程序，只能由你修改；需要它们的工具（如设置 core.hooksPath "
           "的钩子管理器）请在终端中运行。";
}

// Matches the system's text for EBUSY in English and in Chinese, as the command's output may be in
// either language.
bool mentions_busy(const std::string& output) {
    return output.find("Device or resource busy") != std::string::npos ||
           output.find("设备或资源忙") != std::string::npos;
}

std::string busy_hint() {
    return "沙箱：git 仓库的配置和钩子、内核配置、隐藏的文件夹以及它们的上层文件夹在沙箱中不能移动、替换或删除，"
           "只能由你在终端中操作。";
}

}  // namespace corvane::tool_shell
