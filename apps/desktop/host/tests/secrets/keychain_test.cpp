/*
 * Takes the keychain commands through a real credential store and checks that they cannot reach
 * the entry holding the vault's own key. The parameterized test follows one entry through its
 * life: absent, written, replaced, read, deleted, deleted again. The refusal tests first store a
 * value in the vault, then try forbidden names, and last open that value again to show the key was
 * left alone. The keyring guard comes first in each test body because it returns from there before
 * the store is touched.
 */
#include <gtest/gtest.h>

#include "lib/secrets/keychain_commands.hpp"
#include "lib/secrets/vault_commands.hpp"
#include "secrets/secrets_test_support.hpp"

namespace corvane::secrets {
namespace {

struct KeychainCase {
    const char* service;
    const char* account;
    // Unlike the names, this is a std::string, so a value may hold a NUL byte in the middle.
    std::string value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeychainCase& c, std::ostream* os) { *os << c.account; }

class KeychainRoundTrip : public ::testing::TestWithParam<KeychainCase> {};

TEST_P(KeychainRoundTrip, StoresReplacesReadsAndDeletes) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    const auto& c = GetParam();
    AgentState agent;
    HostContext ctx{agent, {}, "", ""};

    auto missing = keychain_get(ctx, c.service, c.account);
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_TRUE(missing->is_null());

    // Written twice so that the second set has to overwrite: a store that kept the old entry would
    // read back "first". For the empty value the read must give "", not the null of a missing
    // entry.
    ASSERT_TRUE(keychain_set(ctx, c.service, c.account, "first").ok());
    auto set = keychain_set(ctx, c.service, c.account, c.value);
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_TRUE(set->is_null());
    EXPECT_EQ(*keychain_get(ctx, c.service, c.account), c.value);
    // Same account, other service: a separate entry.
    EXPECT_TRUE(keychain_get(ctx, std::string(c.service) + ".other", c.account)->is_null());

    ASSERT_TRUE(keychain_delete(ctx, c.service, c.account).ok());
    EXPECT_TRUE(keychain_get(ctx, c.service, c.account)->is_null());
    // Deleting an entry that is already gone counts as success.
    auto again = keychain_delete(ctx, c.service, c.account);
    EXPECT_TRUE(again.ok()) << again.error();
}

// The last value passes its length, 3, because a string built from the bare literal would stop at
// the NUL and hold just "a".
INSTANTIATE_TEST_SUITE_P(Keychain, KeychainRoundTrip,
                         ::testing::Values(KeychainCase{"com.vantorix.corvane", "session", "tok-1"},
                                           KeychainCase{"corvane", "网关", "密钥 with spaces"},
                                           KeychainCase{"corvane", "empty", ""},
                                           KeychainCase{"corvane", "nul", std::string("a\0b", 3)}));

TEST(Keychain, RefusesTheVaultKeysEntry) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    testing::TempFolder temp;
    AgentState agent;
    HostContext ctx{agent, {temp.str(), temp / "data", "", ""}, "", ""};
    ASSERT_TRUE(vault_set(ctx, "session", "tok").ok());

    const std::string reserved = "该凭据由 Corvane 内部使用，无法访问";
    EXPECT_EQ(keychain_get(ctx, "com.vantorix.corvane", "vault-key").error(), reserved);
    EXPECT_EQ(keychain_set(ctx, "com.vantorix.corvane", "vault-key", "replaced").error(), reserved);
    EXPECT_EQ(keychain_delete(ctx, "com.vantorix.corvane", "vault-key").error(), reserved);
    // The vault still opens what it sealed.
    EXPECT_EQ(*vault_get(ctx, "session"), "tok");
}

// The store reads names as C strings: a NUL would end "vault-key\0x" at the vault's own key.
TEST(Keychain, RefusesControlCharactersInNamesBeforeAnythingElse) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    testing::TempFolder temp;
    AgentState agent;
    HostContext ctx{agent, {temp.str(), temp / "data", "", ""}, "", ""};
    ASSERT_TRUE(vault_set(ctx, "session", "tok").ok());

    const std::string refused = "凭据的服务名和账户名不能包含控制字符";
    // The explicit lengths keep the NUL: 9 + 1 + 1 = 11 bytes for the account, 20 + 1 + 1 = 22 for
    // the service. As whole strings these differ from the reserved names, so a plain comparison
    // would let them through. DEL (0x7f) counts as a control character too.
    const std::pair<std::string, std::string> names[] = {
        {"com.vantorix.corvane", std::string("vault-key\0x", 11)},
        {std::string("com.vantorix.corvane\0y", 22), "vault-key"},
        {"corvane", "line\nbreak"},
        {"corvane\x7f", "del"},
        {"corvane", "\t"},
    };
    for (const auto& [service, account] : names) {
        EXPECT_EQ(keychain_get(ctx, service, account).error(), refused) << account;
        EXPECT_EQ(keychain_set(ctx, service, account, "replaced").error(), refused) << account;
        EXPECT_EQ(keychain_delete(ctx, service, account).error(), refused) << account;
    }
    EXPECT_EQ(*vault_get(ctx, "session"), "tok") << "the vault's key was neither replaced nor removed";
}

}  // namespace
}  // namespace corvane::secrets
