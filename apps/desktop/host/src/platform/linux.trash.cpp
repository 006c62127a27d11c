#include "lib/core/utf8.hpp"
#include "platform/process.hpp"
#include "platform/trash.hpp"

namespace corvane::platform {

Result<void> move_to_trash(const std::string& path) {
    // gio follows the desktop's trash rules (the home trash, or the trash folder of the file's
    // own volume), and fails rather than deleting when no trash can take the file.
    SpawnOptions options;
    options.argv = {"gio", "trash", "--", path};
    auto run = run_captured(std::move(options));
    if (!run) return std::move(run).take_error();
    if (run->code != 0) {
        std::string text = decode_utf8_lossy(run->err);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return fail(text.empty() ? "gio trash exited with code " + std::to_string(run->code) : text);
    }
    return {};
}

}  // namespace corvane::platform
