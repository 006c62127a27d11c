// keychain_get, keychain_set and keychain_delete over the system credential store.
#include "lib/core/utf8.hpp"
#include "lib/secrets/secrets_commands.hpp"
#include "platform/credential_store.hpp"

namespace corvane::secrets {

Result<Json> keychain_get(HostContext&, const std::string& service, const std::string& account) {
    CORVANE_TRY(auto secret, platform::read_credential(service, account));
    // Another program may have stored bytes that are not UTF-8.
    return secret ? Json(decode_utf8_lossy(*secret)) : Json(nullptr);
}

Result<Json> keychain_set(HostContext&, const std::string& service, const std::string& account,
                          const std::string& value) {
    CORVANE_TRY_VOID(platform::write_credential(service, account, value));
    return Json(nullptr);
}

Result<Json> keychain_delete(HostContext&, const std::string& service, const std::string& account) {
    CORVANE_TRY_VOID(platform::delete_credential(service, account));
    return Json(nullptr);
}

}  // namespace corvane::secrets
