// keychain_get, keychain_set and keychain_delete over the system credential store.
#include "lib/core/utf8.hpp"
#include "lib/secrets/keychain_commands.hpp"
#include "lib/secrets/vault_key.hpp"
#include "platform/credential_store.hpp"

namespace corvane::secrets {
namespace {

constexpr const char* kReserved = "该凭据由 Corvane 内部使用，无法访问";
constexpr const char* kBadName = "凭据的服务名和账户名不能包含控制字符";

bool has_control_character(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Checked before anything else: the store takes names as C strings, so "vault-key\0x" would
// pass a whole-string comparison and still reach the vault's own key.
Result<void> check_names(const std::string& service, const std::string& account) {
    if (has_control_character(service) || has_control_character(account)) return fail(kBadName);
    if (is_vault_key_entry(service, account)) return fail(kReserved);
    return {};
}

}  // namespace

Result<Json> keychain_get(HostContext&, const std::string& service, const std::string& account) {
    CORVANE_TRY_VOID(check_names(service, account));
    CORVANE_TRY(auto secret, platform::read_credential(service, account));
    // Another program may have stored bytes that are not UTF-8.
    return secret ? Json(decode_utf8_lossy(*secret)) : Json(nullptr);
}

Result<Json> keychain_set(HostContext&, const std::string& service, const std::string& account,
                          const std::string& value) {
    CORVANE_TRY_VOID(check_names(service, account));
    CORVANE_TRY_VOID(platform::write_credential(service, account, value));
    return Json(nullptr);
}

Result<Json> keychain_delete(HostContext&, const std::string& service, const std::string& account) {
    CORVANE_TRY_VOID(check_names(service, account));
    CORVANE_TRY_VOID(platform::delete_credential(service, account));
    return Json(nullptr);
}

}  // namespace corvane::secrets
