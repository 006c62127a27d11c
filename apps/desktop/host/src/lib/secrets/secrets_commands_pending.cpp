// Placeholder bodies: each answers with a plain error until its real body is built.
#include "lib/secrets/secrets_commands.hpp"

namespace corvane::secrets {
// The vault and keychain signatures here match those in vault_commands.cpp and
// keychain_commands.cpp, so a program can link only one definition of each; two would be a
// duplicate symbol. The parameters stay unnamed because no argument is read.
Result<Json> vault_get(HostContext&, const std::string&) { return fail("Command vault_get is not available yet"); }
Result<Json> vault_set(HostContext&, const std::string&, const std::string&) { return fail("Command vault_set is not available yet"); }
Result<Json> vault_delete(HostContext&, const std::string&) { return fail("Command vault_delete is not available yet"); }
Result<Json> keychain_get(HostContext&, const std::string&, const std::string&) { return fail("Command keychain_get is not available yet"); }
Result<Json> keychain_set(HostContext&, const std::string&, const std::string&, const std::string&) { return fail("Command keychain_set is not available yet"); }
Result<Json> keychain_delete(HostContext&, const std::string&, const std::string&) { return fail("Command keychain_delete is not available yet"); }
// The same holds for google_login and alipay_login, which signin_commands.cpp also defines.
Result<Json> google_login(HostContext&, const std::string&) { return fail("Command google_login is not available yet"); }
Result<Json> alipay_login(HostContext&, const std::string&) { return fail("Command alipay_login is not available yet"); }
Result<Json> qr_svg(HostContext&, const std::string&) { return fail("Command qr_svg is not available yet"); }

}  // namespace corvane::secrets
