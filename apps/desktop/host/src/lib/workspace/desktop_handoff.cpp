// open_path, reveal_path, open_external: hand a file, folder or address to the desktop.
#include <filesystem>

#include "lib/core/file_path.hpp"
#include "lib/core/web_address.hpp"
#include "lib/workspace/text_rules.hpp"
#include "lib/workspace/desktop_handoff.hpp"
#include "platform/desktop.hpp"

namespace corvane::workspace {

Result<Json> open_path(HostContext&, const std::string& path) {
    std::error_code error;
    (void)std::filesystem::status(utf8_path(path), error);
    if (error) return fail("文件不存在");
    // A relative path starting with "-" would read as an option of the opener.
    std::string target = !path.empty() && path.front() == '-' ? "./" + path : path;
    if (auto opened = platform::open_with_default_handler(target); !opened) {
        return fail("无法打开文件：" + opened.error());
    }
    return Json(nullptr);
}

Result<Json> reveal_path(HostContext&, const std::string& path) {
    if (trim_whitespace(path).empty()) return Json(nullptr);
    if (auto shown = platform::reveal_in_file_manager(path); !shown) {
        return fail("无法打开文件管理器：" + shown.error());
    }
    return Json(nullptr);
}

Result<Json> open_external(HostContext&, const std::string& url) {
    if (!is_web_address(url)) return fail(kOnlyWebAddresses);
    platform::OpenOptions options;
    options.inherit_streams = true;
    if (auto opened = platform::open_with_default_handler(url, options); !opened) return fail(opened.error());
    return Json(nullptr);
}

}  // namespace corvane::workspace
