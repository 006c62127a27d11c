#pragma once
// workspace_commit and workspace_git_identity: commits the user makes from the review.
#include <string>
#include <vector>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

/// A commit git cannot sign: no name or e-mail is configured. The page asks for them on this code.
inline constexpr const char* kIdentityMissingCode = "GIT_IDENTITY_MISSING";
inline constexpr const char* kIdentityMissing = "无法提交：还没有设置 git 的姓名和邮箱";

enum class CommitKind { New, Amend };

/// Commits the work-tree state of `files` (named from the workspace; staged or not, new ones
/// too) with `message`. Changes staged in other files stay staged and out of the commit. Amend
/// replaces the last commit, and with no files only its message. The repository's hooks run only
/// when the user has allowed them as they are (hooks.hpp). Reply {commit, hooks_skipped, hooks}.
Result<Json> workspace_commit(HostContext& ctx, const std::string& path, const std::vector<std::string>& files,
                              const std::string& message, CommitKind kind);

/// Where an identity is kept: the repository's own configuration or the user's.
enum class IdentityScope { Repository, Everywhere };
/// "repository" or "global".
Result<IdentityScope> identity_scope(const std::string& name);

/// Sets user.name and user.email for the workspace's repository or for all of the user's.
Result<Json> workspace_git_identity(HostContext& ctx, const std::string& path, const std::string& name,
                                    const std::string& email, IdentityScope scope);

}  // namespace corvane::workspace
