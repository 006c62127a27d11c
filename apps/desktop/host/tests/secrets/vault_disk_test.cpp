// The vault on a full disk or a read-only data folder: the write fails with the system's text and
// the previous file stays whole, its values still readable.
#include <gtest/gtest.h>

#include "lib/secrets/vault_commands.hpp"
#include "secrets/secrets_test_support.hpp"
#include "support/small_disk.hpp"

namespace corvane::secrets {
namespace {

using corvane::testing::SmallDisk;
using testing::read_file;

TEST(VaultOnABrokenDisk, FailsWithTheSystemsTextAndKeepsThePreviousFile) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    for (const bool full : {true, false}) {
        SmallDisk disk;
        CORVANE_REQUIRE_SMALL_DISK(disk);
        AgentState agent;
        HostContext ctx{agent, {disk.str(), disk / "data/com.vantorix.corvane", "", ""}, "https://svc.example", ""};
        ASSERT_TRUE(vault_set(ctx, "session", "kept").ok());
        const std::string file = ctx.folders.app_data + "/vault.json";
        const std::string before = read_file(file);

        if (full) {
            disk.fill();
        } else {
            ASSERT_TRUE(disk.make_read_only());
        }
        auto set = vault_set(ctx, "session", std::string(8192, 'n'));
        ASSERT_FALSE(set.ok());
        EXPECT_EQ(set.error(), full ? "No space left on device (os error 28)" : "Read-only file system (os error 30)");
        EXPECT_EQ(read_file(file), before);
        auto kept = vault_get(ctx, "session");
        ASSERT_TRUE(kept.ok()) << kept.error();
        EXPECT_EQ(*kept, "kept");
    }
}

}  // namespace
}  // namespace corvane::secrets
