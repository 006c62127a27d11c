// vault_get, vault_set and vault_delete. Each runs its whole load-change-save inside one
// synchronous command; the bridge runs those one after another, so no file lock is taken.
#include <map>

#include "lib/secrets/vault_commands.hpp"
#include "lib/secrets/vault_file.hpp"
#include "lib/secrets/vault_key.hpp"

namespace corvane::secrets {
namespace {

const std::string kNotSaved = "系统钥匙串不可用，本次登录不会保存：";
const std::string kNotReadable = "系统钥匙串不可用，无法读取已保存的登录：";

// Values set while no key could be had: kept for this run only, never written in the clear. Kept
// per vault file, so hosts over different folders stay apart.
Json& unsaved_values(const std::string& path) {
    static std::map<std::string, Json> by_file;
    Json& values = by_file[path];
    if (!values.is_object()) values = Json::object();
    return values;
}

// Seals every clear string (new ones, those left by older versions, and those kept unsaved
// earlier in this run); other JSON values and values sealed under another key are carried over.
Result<void> save_sealed(const std::string& path, Json members, const VaultKey& key) {
    Json& unsaved = unsaved_values(path);
    for (auto& [account, value] : unsaved.items()) {
        if (!members.contains(account)) members[account] = value;
    }
    unsaved = Json::object();
    for (auto& [account, value] : members.items()) {
        if (value.is_string() && !is_sealed(value.get_ref<const std::string&>()))
            value = seal_value(key, account, value.get_ref<const std::string&>());
    }
    return save_vault_file(path, members);
}

}  // namespace

Result<Json> vault_get(HostContext& ctx, const std::string& account) {
    CORVANE_TRY(auto path, vault_file_path(ctx));
    const Json& unsaved = unsaved_values(path);
    if (auto kept = unsaved.find(account); kept != unsaved.end()) return *kept;
    Json members = load_vault_file(path);
    auto found = members.find(account);
    if (found == members.end() || !found->is_string()) return Json(nullptr);
    const auto& stored = found->get_ref<const std::string&>();
    if (!is_sealed(stored)) return Json(stored);
    // A locked store is not an empty one: the caller must not take the value for absent.
    auto key = find_vault_key();
    if (!key) return fail(kNotReadable + key.error());
    auto clear = *key ? open_value(**key, account, stored) : std::nullopt;
    return clear ? Json(std::move(*clear)) : Json(nullptr);
}

Result<Json> vault_set(HostContext& ctx, const std::string& account, const std::string& value) {
    CORVANE_TRY(auto path, vault_file_path(ctx));
    Json members = load_vault_file(path);
    auto key = find_or_create_vault_key();
    if (!key) {
        unsaved_values(path)[account] = value;
        // The older value of this account must not come back at the next start.
        if (members.erase(account) > 0) CORVANE_TRY_VOID(save_vault_file(path, members));
        return fail(kNotSaved + key.error());
    }
    unsaved_values(path).erase(account);
    members[account] = value;
    CORVANE_TRY_VOID(save_sealed(path, std::move(members), *key));
    return Json(nullptr);
}

Result<Json> vault_delete(HostContext& ctx, const std::string& account) {
    CORVANE_TRY(auto path, vault_file_path(ctx));
    unsaved_values(path).erase(account);
    Json members = load_vault_file(path);
    members.erase(account);
    // Saved even when nothing was removed, so a missing file becomes "{}".
    auto key = find_or_create_vault_key();
    CORVANE_TRY_VOID(key ? save_sealed(path, std::move(members), *key) : save_vault_file(path, members));
    return Json(nullptr);
}

}  // namespace corvane::secrets
