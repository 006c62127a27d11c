#pragma once
// Bodies of default_workspace, save_session_file and install_skill: files the host writes
// outside the workspace.
#include <string>

#include "lib/core/host_context.hpp"
#include "lib/core/json.hpp"
#include "lib/core/result.hpp"

namespace corvane::workspace {

Result<Json> default_workspace(HostContext& ctx);
Result<Json> save_session_file(HostContext& ctx, const std::string& name, const std::string& content);

/// What installing does when the skill's folder already holds a SKILL.md.
enum class ExistingSkill { Keep, Replace };
inline constexpr const char* kSkillExistsCode = "SKILL_EXISTS";
inline constexpr const char* kSkillExists = "已有同名技能：";

/// Writes ~/.agents/skills/<sanitised name>/SKILL.md; with ExistingSkill::Keep an existing file
/// fails with SKILL_EXISTS, the text kSkillExists + its path and the path as the detail, so that
/// the user is asked first.
Result<Json> install_skill(HostContext& ctx, const std::string& name, const std::string& content,
                           ExistingSkill existing = ExistingSkill::Keep);

}  // namespace corvane::workspace
