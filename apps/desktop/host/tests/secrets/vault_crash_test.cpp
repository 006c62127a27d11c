// The vault file survives a host killed while saving it: the file always parses and holds the
// last members saved or the ones being saved, and every file the save leaves is the user's alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/secrets/vault_file.hpp"
#include "secrets/secrets_test_support.hpp"
#include "support/file_access.hpp"
#include "support/kill_while_writing.hpp"

namespace corvane::secrets {
namespace {

using corvane::testing::kill_while_writing;
using corvane::testing::kKillRounds;
using corvane::testing::KillFolder;

// Members large enough that a save takes several pieces of work; each version differs throughout.
Json members_of(std::uint64_t version) {
    const std::string v = std::to_string(version);
    Json members = {{"version", v}, {"gateway_key", "sealed:v1:" + std::string(1000, 'A' + version % 26) + v}};
    for (int i = 0; i < 30; ++i) members["account-" + std::to_string(i)] = "token-" + v + "-" + std::string(200, 'x');
    return members;
}

TEST(VaultFileCrash, KilledSaveLeavesTheOldOrTheNewFile) {
    KillFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string file = folder / "data/vault.json";

    auto prepare = [&] { ASSERT_TRUE(save_vault_file(file, members_of(0)).ok()); };
    auto write = [&](std::uint64_t version) { return save_vault_file(file, members_of(version)).ok(); };
    auto read = [&]() -> std::optional<std::uint64_t> {
        const std::string text = testing::read_file(file);
        Json members = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (!members.is_object() || !members.contains("version")) return std::nullopt;
        const std::uint64_t version = std::stoull(members["version"].get<std::string>());
        if (members != members_of(version) || text != members_of(version).dump(2)) return std::nullopt;
        return version;
    };

    auto rounds = kill_while_writing(kKillRounds, folder, {prepare, write, read});
    RecordProperty("kept_old", rounds.kept_old);
    RecordProperty("got_new", rounds.got_new);
    EXPECT_EQ(rounds.kept_old + rounds.got_new, kKillRounds);
    EXPECT_EQ(load_vault_file(file), members_of(std::stoull(load_vault_file(file).at("version").get<std::string>())));

    // The vault and any temporary file a kill left beside it are readable by the user alone.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "data")) {
        EXPECT_TRUE(corvane::testing::only_the_user_may_open(entry.path().string()));
    }
}

}  // namespace
}  // namespace corvane::secrets
