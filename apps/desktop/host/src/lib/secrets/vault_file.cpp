/*
 * Loads and saves the vault as one whole JSON object, with no merging: whatever load_vault_file
 * returned and the caller changed replaces the old content. A caller must therefore load first and
 * pass back the members it wants to keep.
 */
#include "lib/secrets/vault_file.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/core/json_parse.hpp"
#include "platform/atomic_file.hpp"
#include "platform/os_error.hpp"

namespace corvane::secrets {

Result<std::string> vault_file_path(const HostContext& ctx) {
    if (ctx.folders.app_data.empty()) return fail("无法确定应用数据目录。");
    return ctx.folders.app_data + "/vault.json";
}

Json load_vault_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Json::object();
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return Json::object();
    auto parsed = parse_json(bytes);
    // Input nested too deeply is treated like malformed input, even if a value was produced.
    if (!parsed.value.is_object() || parsed.too_deep) return Json::object();
    return std::move(parsed.value);
}

Result<void> save_vault_file(const std::string& path, const Json& members) {
    std::filesystem::path folder = utf8_path(path).parent_path();
    std::error_code ec;
    // A bare file name has no parent, so nothing is created and ec stays clear. An existing folder
    // is not an error either.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) return fail(platform::describe_error(ec));
    // dump(2) writes "{}" for an empty object and no final line feed.
    return platform::replace_file_atomically(path, members.dump(2), platform::FileAccess::OwnerOnly);
}

}  // namespace corvane::secrets
