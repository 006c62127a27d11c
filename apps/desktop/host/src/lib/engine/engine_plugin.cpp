#include "lib/engine/engine_plugin.hpp"

#include <filesystem>
#include <system_error>

#include "lib/core/file_path.hpp"

#ifndef CORVANE_ENGINE_PLUGIN_DIR
#define CORVANE_ENGINE_PLUGIN_DIR ""
#endif

namespace corvane::engine {
namespace fs = std::filesystem;
namespace {

constexpr const char* kEntryName = "index.js";

// A file URL the engine's loader turns back into the same path: every byte but the unreserved
// ones and "/" percent-encoded.
std::string file_url(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    // A drive letter ("C:/…") is preceded by a slash of its own.
    std::string url = path.starts_with('/') ? "file://" : "file:///";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

}  // namespace

std::optional<std::string> find_engine_plugin(const std::string& executable_dir) {
    for (const std::string& folder : {executable_dir.empty() ? std::string() : executable_dir + "/engine-plugin",
                                      std::string(CORVANE_ENGINE_PLUGIN_DIR)}) {
        if (folder.empty()) continue;
        std::error_code error;
        const fs::path candidate = utf8_path(folder) / kEntryName;
        if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
    return std::nullopt;
}

std::vector<std::string> refused_folders(const sandbox::ToolShellSettings& settings) {
    std::vector<std::string> refuse = settings.hide;
    refuse.emplace_back("/proc");
    refuse.emplace_back("/sys");
    return refuse;
}

Json engine_plugin_entry(const std::string& entry_file, const std::vector<std::string>& refuse,
                         const std::string& trust_file) {
    // The real path: the engine must load this file, whatever a link on the way points to later.
    std::error_code error;
    fs::path real = fs::canonical(utf8_path(entry_file), error);
    if (error) real = utf8_path(entry_file);
    Json options = {{"refuse", refuse}};
    if (!trust_file.empty()) options["trust"] = trust_file;
    return Json::array({file_url(real.generic_string()), options});
}

}  // namespace corvane::engine
