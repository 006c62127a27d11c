// vault_get, vault_set and vault_delete. Each runs its whole load-change-save inside one
// synchronous command; the bridge runs those one after another, so no file lock is taken.
#include "lib/secrets/secrets_commands.hpp"
#include "lib/secrets/vault_file.hpp"
#include "lib/secrets/vault_key.hpp"

namespace corvane::secrets {
namespace {

// Seals every clear string (new ones and those left by older versions) when a key is at hand;
// other JSON values and values sealed under another key are carried over unchanged.
Result<void> save_sealed(const std::string& path, Json members) {
    if (auto key = find_or_create_vault_key()) {
        for (auto& [account, value] : members.items()) {
            if (value.is_string() && !is_sealed(value.get_ref<const std::string&>()))
                value = seal_value(*key, account, value.get_ref<const std::string&>());
        }
    }
    return save_vault_file(path, members);
}

}  // namespace

Result<Json> vault_get(HostContext& ctx, const std::string& account) {
    CORVANE_TRY(auto path, vault_file_path(ctx));
    Json members = load_vault_file(path);
    auto found = members.find(account);
    if (found == members.end() || !found->is_string()) return Json(nullptr);
    const auto& stored = found->get_ref<const std::string&>();
    if (!is_sealed(stored)) return Json(stored);
    auto key = find_vault_key();
    auto clear = key ? open_value(*key, account, stored) : std::nullopt;
    return clear ? Json(std::move(*clear)) : Json(nullptr);
}

Result<Json> vault_set(HostContext& ctx, const std::string& account, const std::string& value) {
    CORVANE_TRY(auto path, vault_file_path(ctx));
    Json members = load_vault_file(path);
    members[account] = value;
    CORVANE_TRY_VOID(save_sealed(path, std::move(members)));
    return Json(nullptr);
}

Result<Json> vault_delete(HostContext& ctx, const std::string& account) {
    CORVANE_TRY(auto path, vault_file_path(ctx));
    Json members = load_vault_file(path);
    members.erase(account);
    // Saved even when nothing was removed, so a missing file becomes "{}".
    CORVANE_TRY_VOID(save_sealed(path, std::move(members)));
    return Json(nullptr);
}

}  // namespace corvane::secrets
