// Files the host writes outside the workspace: the default workspace folder, exported
// sessions and skill files.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "lib/core/app_identity.hpp"
#include "lib/workspace/file_names.hpp"
#include "lib/workspace/workspace_commands.hpp"
#include "platform/process.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

std::string os_text(const std::error_code& error) { return platform::describe_os_error(error.value()); }

Result<std::string> profile_folder(const HostContext& ctx) {
    if (ctx.folders.home.empty()) return fail(platform::describe_os_error(ENOENT));
    return ctx.folders.home;
}

// Creates the file or replaces its whole content; the error is the system's text.
Result<void> write_whole_file(const std::string& path, const std::string& content) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    errno = 0;
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    if (!file) return fail(platform::describe_os_error(errno ? errno : EIO));
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() ||
        std::fclose(file.release()) != 0) {
        return fail(platform::describe_os_error(errno ? errno : EIO));
    }
    return {};
}

}  // namespace

Result<Json> default_workspace(HostContext& ctx) {
    auto home = profile_folder(ctx);
    if (!home) return fail("无法定位用户目录：" + home.error());
    fs::path documents =
        ctx.folders.documents.empty() ? fs::path(*home) / "Documents" : fs::path(ctx.folders.documents);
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
    fs::create_directories(folder, error);
    if (error) return fail(os_text(error));
    std::string file = (fs::path(folder) / sanitise_file_name(name)).string();
    if (auto written = write_whole_file(file, content); !written) return fail("无法写入文件：" + written.error());
    return Json(file);
}

Result<Json> install_skill(HostContext& ctx, const std::string& name, const std::string& content) {
    auto home = profile_folder(ctx);
    if (!home) return fail("无法定位用户目录：" + home.error());
    fs::path folder = fs::path(*home) / ".agents" / "skills" / sanitise_file_name(name);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(os_text(error));
    std::string file = (folder / "SKILL.md").string();
    if (auto written = write_whole_file(file, content); !written) return fail("无法写入技能：" + written.error());
    return Json(file);
}

}  // namespace corvane::workspace
