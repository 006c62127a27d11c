// keychain_get, keychain_set and keychain_delete over the system credential store.
#include "lib/core/utf8.hpp"
#include "lib/secrets/secrets_commands.hpp"
#include "lib/secrets/vault_key.hpp"
#include "platform/credential_store.hpp"

namespace corvane::secrets {
namespace {

constexpr const char* kReserved = "该凭据由 Corvane 内部使用，无法访问";

}  // namespace

Result<Json> keychain_get(HostContext&, const std::string& service, const std::string& account) {
    if (is_vault_key_entry(service, account)) return fail(kReserved);
    CORVANE_TRY(auto secret, platform::read_credential(service, account));
    // Another program may have stored bytes that are not UTF-8.
    return secret ? Json(decode_utf8_lossy(*secret)) : Json(nullptr);
}

Result<Json> keychain_set(HostContext&, const std::string& service, const std::string& account,
                          const std::string& value) {
    if (is_vault_key_entry(service, account)) return fail(kReserved);
    CORVANE_TRY_VOID(platform::write_credential(service, account, value));
    return Json(nullptr);
}

Result<Json> keychain_delete(HostContext&, const std::string& service, const std::string& account) {
    if (is_vault_key_entry(service, account)) return fail(kReserved);
    CORVANE_TRY_VOID(platform::delete_credential(service, account));
    return Json(nullptr);
}

}  // namespace corvane::secrets
