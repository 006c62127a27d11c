#include "lib/workspace/commit.hpp"

#include <filesystem>

#include "lib/core/file_path.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/hooks.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/status_lines.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "无法提交：";
constexpr const char* kIdentityPrefix = "无法设置 git 身份：";

// git commits only the paths its index knows: a new file is announced to it first ("intent to
// add"), and taken out again when the commit does not happen, so a failure leaves the index as it was.
Result<std::vector<std::string>> announce_new_files(const PinnedRepository& repository,
                                                    const std::vector<std::string>& pathspecs) {
    std::vector<std::string> args = {"status", "--porcelain", "-z", "--untracked-files=all", "--"};
    args.insert(args.end(), pathspecs.begin(), pathspecs.end());
    CORVANE_TRY(auto status, run_git(repository, args));
    std::vector<std::string> added;
    for (const auto& entry : parse_status(status)) {
        if (entry.untracked()) added.push_back(":(top,literal)" + entry.path);
    }
    if (added.empty()) return added;
    std::vector<std::string> add = {"add", "--intent-to-add", "--"};
    add.insert(add.end(), added.begin(), added.end());
    CORVANE_TRY_VOID(run_git(repository, add));
    return added;
}

// A rename staged in the index is two paths; git's status names it by its new one only when it
// sees both, so the whole status is read. Committing the new path alone would leave the old
// one's deletion staged behind.
Result<std::vector<std::string>> renamed_from(const PinnedRepository& repository,
                                              const std::vector<std::string>& files) {
    CORVANE_TRY(auto prefix, run_git(repository, {"rev-parse", "--show-prefix"}));
    const std::string below(trim_whitespace(prefix));
    CORVANE_TRY(auto status, run_git(repository, {"status", "--porcelain", "-z", "--untracked-files=no"}));
    std::vector<std::string> old_paths;
    for (const auto& entry : parse_status(status)) {
        if (entry.from.empty() || entry.status.find('R') == std::string::npos) continue;
        for (const auto& file : files) {
            std::string chosen = below + utf8_path(file).lexically_normal().generic_string();
            if (chosen.ends_with('/')) chosen.pop_back();
            if (entry.path == chosen || entry.path.starts_with(chosen + "/")) {
                old_paths.push_back(":(top,literal)" + entry.from);
                break;
            }
        }
    }
    return old_paths;
}

void forget_announced(const PinnedRepository& repository, const std::vector<std::string>& added) {
    if (added.empty()) return;
    std::vector<std::string> rm = {"rm", "--cached", "-q", "-f", "--"};
    rm.insert(rm.end(), added.begin(), added.end());
    (void)run_git(repository, rm);
}

bool has_control_characters(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

Result<Json> workspace_commit(HostContext& ctx, const std::string& path, const std::vector<std::string>& files,
                              const std::string& message, CommitKind kind) {
    if (trim_whitespace(message).empty()) return fail(std::string(kPrefix) + "提交说明不能为空");
    if (files.empty() && kind == CommitKind::New) return fail(std::string(kPrefix) + "没有选择要提交的文件");
    std::vector<std::string> pathspecs;
    for (const auto& file : files) {
        if (!names_a_file_inside(path, file)) return fail(std::string(kPrefix) + "文件不在工作区内：" + file);
        pathspecs.push_back(":(literal)" + file);
    }
    auto found = find_repository(path);
    if (!found) return fail(kPrefix + found.error());
    if (!*found) return fail(std::string(kPrefix) + "工作区不是 git 仓库");
    const PinnedRepository& repository = **found;

    // Checked before anything is written: git would refuse only after the index was touched.
    for (const char* who : {"GIT_AUTHOR_IDENT", "GIT_COMMITTER_IDENT"}) {
        auto ident = try_git(repository, {"var", who});
        if (!ident) return fail(std::string(kPrefix) + "无法执行 git");
        if (ident->code != 0) return fail(kIdentityMissingCode, kIdentityMissing);
    }
    if (kind == CommitKind::Amend &&
        try_git(repository, {"rev-parse", "-q", "--verify", "HEAD"}).value_or(GitRun{1}).code != 0) {
        return fail(std::string(kPrefix) + "还没有可修改的提交");
    }

    auto renamed = renamed_from(repository, files);
    if (!renamed) return fail(kPrefix + renamed.error());
    auto added = announce_new_files(repository, pathspecs);
    if (!added) return fail(kPrefix + added.error());
    // --only: the chosen files as they are in the work tree, whatever else is staged. The
    // repository's hooks are its own programs: they run only with the user's leave, given for
    // them as they are now (the runner turns them off otherwise).
    const auto hooks = repository_hooks(repository);
    const bool run_hooks = !hooks.names.empty() && hooks_allowed(ctx, hooks);
    std::vector<std::string> commit = {"commit", "--only", "-q", "-m", message};
    if (!run_hooks) commit.insert(commit.begin() + 1, "--no-verify");
    GitExtras extras;
    if (run_hooks) extras.config.emplace_back("core.hooksPath", hooks.folder);
    if (kind == CommitKind::Amend) commit.emplace_back("--amend");
    commit.emplace_back("--");
    commit.insert(commit.end(), pathspecs.begin(), pathspecs.end());
    commit.insert(commit.end(), renamed->begin(), renamed->end());
    if (auto committed = run_git(repository, commit, extras); !committed) {
        forget_announced(repository, *added);
        return fail(kPrefix + committed.error());
    }
    CORVANE_TRY(auto head, run_git(repository, {"rev-parse", "HEAD"}));
    return Json{{"commit", std::string(trim_whitespace(head))},
                {"hooks_skipped", !hooks.names.empty() && !run_hooks},
                {"hooks", hooks.names}};
}

Result<IdentityScope> identity_scope(const std::string& name) {
    if (name == "repository") return IdentityScope::Repository;
    if (name == "global") return IdentityScope::Everywhere;
    return fail(std::string(kIdentityPrefix) + "未知的范围 " + name);
}

Result<Json> workspace_git_identity(HostContext&, const std::string& path, const std::string& name,
                                    const std::string& email, IdentityScope scope) {
    const std::string who(trim_whitespace(name));
    const std::string address(trim_whitespace(email));
    if (who.empty()) return fail(std::string(kIdentityPrefix) + "姓名不能为空");
    if (address.empty()) return fail(std::string(kIdentityPrefix) + "邮箱不能为空");
    // git drops angle brackets and breaks on new lines in an identity.
    for (const auto& part : {who, address}) {
        if (has_control_characters(part) || part.find_first_of("<>") != std::string::npos) {
            return fail(std::string(kIdentityPrefix) + "姓名和邮箱不能含有尖括号或换行");
        }
    }
    if (address.find('@') == std::string::npos) return fail(std::string(kIdentityPrefix) + "邮箱格式不对");
    auto set = [&](const std::string& key, const std::string& value) -> Result<std::string> {
        if (scope == IdentityScope::Everywhere) return run_git(path, {"config", "--global", key, value});
        auto found = find_repository(path);
        if (!found) return fail(found.error());
        if (!*found) return fail("工作区不是 git 仓库");
        return run_git(**found, {"config", key, value});
    };
    if (auto done = set("user.name", who); !done) return fail(kIdentityPrefix + done.error());
    if (auto done = set("user.email", address); !done) return fail(kIdentityPrefix + done.error());
    return Json(nullptr);
}

}  // namespace corvane::workspace
