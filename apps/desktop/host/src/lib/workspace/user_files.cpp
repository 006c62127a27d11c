// Files the host writes outside the workspace: the default workspace folder, exported
// sessions and skill files.
#include <cerrno>
#include <filesystem>

#include "lib/core/app_identity.hpp"
#include "lib/core/file_path.hpp"
#include "lib/workspace/file_names.hpp"
#include "lib/workspace/path_containment.hpp"
#include "lib/workspace/user_files.hpp"
#include "platform/new_file.hpp"
#include "platform/os_error.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

std::string os_text(const std::error_code& error) { return platform::describe_error(error); }

Result<std::string> profile_folder(const HostContext& ctx) {
    if (ctx.folders.home.empty()) return fail(platform::describe_errno(ENOENT));
    return ctx.folders.home;
}

// Replaces `file` by renaming a new file over it, so whatever the old name held (a hard link to a
// file elsewhere, a link put there meanwhile) is never written to; only the name changes hands.
Result<void> replace_whole_file(const fs::path& file, const std::string& content) {
    constexpr int kMaxTries = 100;
    for (int n = 1;; ++n) {
        fs::path temporary = file;
        temporary += ".new-" + std::to_string(n);
        CORVANE_TRY(bool created, platform::create_new_file(temporary.string(), content));
        // A leftover of an earlier try holds the name: take the next one.
        if (!created) {
            if (n < kMaxTries) continue;
            return fail(platform::describe_errno(EEXIST));
        }
        std::error_code error;
        fs::rename(temporary, file, error);
        if (!error) return {};
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(os_text(error));
    }
}

// "name (2).ext", "name (3).ext"…: the n-th choice for a name that is already taken.
std::string numbered_name(const std::string& name, int n) {
    if (n == 1) return name;
    auto dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

// Creates a new file in `folder`, never replacing one the user already has there.
Result<std::string> write_new_file(const fs::path& folder, const std::string& name, const std::string& content) {
    constexpr int kMaxChoices = 1000;
    for (int n = 1;; ++n) {
        std::string file = (folder / utf8_path(numbered_name(name, n))).string();
        CORVANE_TRY(bool created, platform::create_new_file(file, content));
        if (created) return file;
        if (n == kMaxChoices) return fail(platform::describe_errno(EEXIST));
    }
}

}  // namespace

Result<Json> default_workspace(HostContext& ctx) {
    auto home = profile_folder(ctx);
    if (!home) return fail("无法定位用户目录：" + home.error());
    fs::path documents =
        ctx.folders.documents.empty() ? utf8_path(*home) / "Documents" : utf8_path(ctx.folders.documents);
    fs::path folder = documents / kProductName;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("无法创建默认项目：" + os_text(error));
    return Json(folder.string());
}

Result<Json> save_session_file(HostContext& ctx, const std::string& name, const std::string& content) {
    std::string folder = ctx.folders.downloads;
    if (folder.empty()) {
        auto home = profile_folder(ctx);
        if (!home) return fail("无法定位下载目录：" + home.error());
        folder = *home;
    }
    std::error_code error;
    fs::create_directories(utf8_path(folder), error);
    if (error) return fail(os_text(error));
    // Downloads (or the home folder) holds the user's own files: the cleaned name is never a
    // hidden one such as ".bashrc", and write_new_file never replaces a file.
    auto file = write_new_file(utf8_path(folder), sanitise_file_name(name), content);
    if (!file) return fail("无法写入文件：" + file.error());
    return Json(std::move(*file));
}

Result<Json> install_skill(HostContext& ctx, const std::string& name, const std::string& content,
                           ExistingSkill existing) {
    auto home = profile_folder(ctx);
    if (!home) return fail("无法定位用户目录：" + home.error());
    fs::path skills = utf8_path(*home) / ".agents" / "skills";
    fs::path folder = skills / utf8_path(sanitise_file_name(name));
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(os_text(error));
    // A linked skill folder or SKILL.md would carry the write somewhere else.
    fs::path file = folder / "SKILL.md";
    if (!resolves_inside(folder, skills) || fs::is_symlink(fs::symlink_status(file, error))) {
        return fail("无法写入技能：技能文件不在技能目录内");
    }
    if (existing == ExistingSkill::Keep) {
        auto created = platform::create_new_file(file.string(), content);
        if (!created) return fail("无法写入技能：" + created.error());
        if (!*created) return fail(kSkillExistsCode, kSkillExists + file.string(), file.string());
    } else if (auto replaced = replace_whole_file(file, content); !replaced) {
        return fail("无法写入技能：" + replaced.error());
    }
    return Json(file.string());
}

}  // namespace corvane::workspace
