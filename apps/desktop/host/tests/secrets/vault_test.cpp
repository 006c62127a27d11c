/*
 * Runs the vault commands and checks both their replies and what they leave in vault.json. Some
 * tests call them in this process on a temporary folder: a table of cases pins the file layout,
 * and single tests cover clear values, damaged seals and a folder that cannot be made. Others use
 * InvokeRunner to start the command line afresh for each call, so that only the file and the
 * keyring carry state from one call to the next. That is how a missing or locked keyring is
 * tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

#include "lib/secrets/vault_commands.hpp"
#include "platform/process.hpp"
#include "secrets/secrets_test_support.hpp"
#include "support/file_access.hpp"

namespace corvane::secrets {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A vault in its own temporary folder. Members are initialized in declaration order and ctx is
// built from temp and agent, so it has to stay after both.
struct VaultHome {
    TempFolder temp;
    AgentState agent;
    HostContext ctx{agent, {temp.str(), temp / "data/com.vantorix.corvane", "", ""}, "https://svc.example", ""};
    std::string file() const { return ctx.folders.app_data + "/vault.json"; }
};

// The file with every sealed value shown as "<sealed>", so its layout can be compared exactly.
std::string layout_of(const std::string& text) {
    // The pattern takes in the quotes and matches only a whole string with the sealed prefix:
    // "sealed:v1:QUJD" becomes "<sealed>", while 5 or "legacy-token" stays as it is. A value left
    // in the clear therefore shows up as a difference.
    return std::regex_replace(text, std::regex(R"("sealed:v1:[A-Za-z0-9+/=]+")"), R"("<sealed>")");
}

struct Step {
    enum Kind { Set, Delete } kind;
    std::string account;
    std::string value;
};

struct VaultCase {
    const char* name;
    std::optional<std::string> file_before;
    std::vector<Step> steps;
    std::string read_account;
    // A JSON null means that the account must read as having no value, which is still a successful
    // reply.
    Json read_reply;
    std::optional<std::string> file_after;  ///< nullopt: no file (nor folder) may exist
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const VaultCase& c, std::ostream* os) { *os << c.name; }

class VaultRules : public ::testing::TestWithParam<VaultCase> {};

TEST_P(VaultRules, KeepsTheFileFormatAndReplies) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    const VaultCase& c = GetParam();
    VaultHome home;
    if (c.file_before) write_file(home.file(), *c.file_before);

    for (const Step& step : c.steps) {
        auto reply = step.kind == Step::Set ? vault_set(home.ctx, step.account, step.value)
                                            : vault_delete(home.ctx, step.account);
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_TRUE(reply->is_null());
    }
    // Comes before the file is inspected, so the checks below also catch a read that creates or
    // rewrites it.
    auto read = vault_get(home.ctx, c.read_account);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, c.read_reply);

    if (c.file_after) {
        EXPECT_EQ(layout_of(read_file(home.file())), *c.file_after);
    } else {
        // Looks for the folder rather than the file, so even an empty folder left behind fails.
        EXPECT_FALSE(std::filesystem::exists(home.ctx.folders.app_data));
    }
}

// Byte order puts "B" (0x42) before "a" (0x61) and "b" (0x62). An array file counts as empty, so
// the first set replaces it whole. A number reads as null but must survive a later write, and a
// file that does not parse stays untouched by a read. A delete writes the file even with nothing
// to remove, hence "{}". The case names become test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Vault, VaultRules,
    ::testing::Values(
        VaultCase{"ReadBeforeAnythingStoredCreatesNoFile", std::nullopt, {}, "session", nullptr, std::nullopt},
        VaultCase{"FirstSetCreatesTheFolderAndOneMember",
                  std::nullopt,
                  {{Step::Set, "session", "tok"}},
                  "session",
                  "tok",
                  "{\n  \"session\": \"<sealed>\"\n}"},
        VaultCase{"MembersInAscendingByteOrder",
                  std::nullopt,
                  {{Step::Set, "b", "2"}, {Step::Set, "a", "1"}, {Step::Set, "B", "3"}},
                  "b",
                  "2",
                  "{\n  \"B\": \"<sealed>\",\n  \"a\": \"<sealed>\",\n  \"b\": \"<sealed>\"\n}"},
        VaultCase{"SetReplacesAnEarlierValue",
                  std::nullopt,
                  {{Step::Set, "gateway", "old"}, {Step::Set, "gateway", "新的"}},
                  "gateway",
                  "新的",
                  "{\n  \"gateway\": \"<sealed>\"\n}"},
        VaultCase{"AnArrayFileReadsEmptyAndIsReplaced",
                  "[]",
                  {{Step::Set, "only", "x"}},
                  "0",
                  nullptr,
                  "{\n  \"only\": \"<sealed>\"\n}"},
        VaultCase{"ABrokenFileReadsEmpty", "{\"session\": \"tok\"", {}, "session", nullptr, "{\"session\": \"tok\""},
        VaultCase{"ANumberMemberReadsNullAndSurvives",
                  "{\"n\": 5}",
                  {{Step::Set, "other", "x"}},
                  "n",
                  nullptr,
                  "{\n  \"n\": 5,\n  \"other\": \"<sealed>\"\n}"},
        VaultCase{"DeleteOfAnAbsentAccountStillWritesTheFile",
                  std::nullopt,
                  {{Step::Delete, "session", ""}},
                  "session",
                  nullptr,
                  "{}"},
        VaultCase{"DeleteOfAnAbsentAccountRewritesAnExistingFile",
                  "{\"x\":[1,2]}",
                  {{Step::Delete, "session", ""}},
                  "x",
                  nullptr,
                  "{\n  \"x\": [\n    1,\n    2\n  ]\n}"},
        VaultCase{"DeleteRemovesOnlyThatAccount",
                  std::nullopt,
                  {{Step::Set, "session", "s"}, {Step::Set, "session.expires", "9"}, {Step::Delete, "session", ""}},
                  "session",
                  nullptr,
                  "{\n  \"session.expires\": \"<sealed>\"\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Vault, WritesNoClearValueToAFileOnlyTheUserMayRead) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    VaultHome home;
    ASSERT_TRUE(vault_set(home.ctx, "gateway", "sk-live-0123456789").ok());

    std::string text = read_file(home.file());
    EXPECT_EQ(text.find("sk-live-0123456789"), std::string::npos) << text;
    EXPECT_TRUE(corvane::testing::only_the_user_may_open(home.file()));
    EXPECT_EQ(*vault_get(home.ctx, "gateway"), "sk-live-0123456789");
}

TEST(Vault, ReadsALegacyClearValueAndSealsItAtTheNextWrite) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    VaultHome home;
    write_file(home.file(), "{\n  \"session\": \"legacy-token\"\n}");
    // Made readable to everyone on purpose: the check after the write then proves that the rights
    // are narrowed and not carried over from the old file.
    std::filesystem::permissions(home.file(), std::filesystem::perms(0644));

    EXPECT_EQ(*vault_get(home.ctx, "session"), "legacy-token");
    // Sets another account, not session, to show that a write also seals the clear value already
    // in the file.
    ASSERT_TRUE(vault_set(home.ctx, "gateway", "sk").ok());

    std::string text = read_file(home.file());
    EXPECT_EQ(text.find("legacy-token"), std::string::npos) << text;
    EXPECT_EQ(layout_of(text), "{\n  \"gateway\": \"<sealed>\",\n  \"session\": \"<sealed>\"\n}");
    EXPECT_TRUE(corvane::testing::only_the_user_may_open(home.file()));
    EXPECT_EQ(*vault_get(home.ctx, "session"), "legacy-token");
}

TEST(Vault, AValueThatCannotBeOpenedReadsAsAbsent) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    VaultHome home;
    ASSERT_TRUE(vault_set(home.ctx, "session", "s").ok());
    Json members = Json::parse(read_file(home.file()));
    std::string sealed = members["session"];
    // Moved to another account, or damaged: neither may open.
    members["gateway"] = sealed;
    // Swaps the last six characters for six others, so the prefix and the text length stay the
    // same and only the content is wrong.
    members["session"] = sealed.substr(0, sealed.size() - 6) + "AAAA==";
    write_file(home.file(), members.dump(2));

    // A seal holds for one account name: the same text under another account reads as null, as
    // does damaged text, and neither is reported as an error.
    EXPECT_TRUE(vault_get(home.ctx, "gateway")->is_null());
    EXPECT_TRUE(vault_get(home.ctx, "session")->is_null());
}

// Runs the real command line in its own process each time: a store that does not answer (or that
// was locked meanwhile) needs a fresh bus connection, and a fresh process shows what was kept.
struct InvokeRunner {
    TempFolder temp;
    std::vector<std::pair<std::string, std::string>> env = {{"HOME", temp.str()}, {"XDG_DATA_HOME", temp / "data"}};
    std::string file() const { return temp / "data/com.vantorix.corvane/vault.json"; }

    ChildProcess::Output run(const std::string& name, const std::string& args) const {
        platform::SpawnOptions options;
        options.argv = {std::string(CORVANE_BINARY_DIR) + "/bin/corvane-invoke", name, args};
        options.extra_env = env;
        // A process that cannot be run records a test failure and yields an empty Output, so the
        // caller's checks go on without dereferencing an error.
        auto output = platform::run_captured(options);
        EXPECT_TRUE(output.ok()) << output.error();
        return output.ok() ? *output : ChildProcess::Output{};
    }
};

TEST(Vault, WithoutASecretServiceKeepsValuesForThisRunAloneAndSaysSo) {
#ifdef _WIN32
    GTEST_SKIP() << "the Credential Manager is part of Windows: no session is without one, unlike the Secret "
                    "Service on Linux";
#endif
    InvokeRunner invoke;
    // With no socket at this path the child cannot reach any Secret Service, the user's own
    // included, which is why this test does without the private keyring guard.
    invoke.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (invoke.temp / "no-bus"));

    auto set = invoke.run("vault_set", R"({"account":"session","value":"tok"})");
    EXPECT_NE(set.code, 0);
    EXPECT_EQ(set.err.rfind("系统钥匙串不可用，本次登录不会保存：", 0), 0u) << set.err;
    EXPECT_FALSE(std::filesystem::exists(invoke.file())) << "nothing written, least of all in the clear";
    EXPECT_EQ(invoke.run("vault_get", R"({"account":"session"})").out, "null\n") << "a new run remembers nothing";

    // A clear file left by an older version is still read, and an older value of an account set
    // now is dropped rather than coming back at the next start.
    write_file(invoke.file(), "{\"gateway\": \"sk-old\", \"session\": \"legacy\"}");
    EXPECT_EQ(invoke.run("vault_get", R"({"account":"session"})").out, "\"legacy\"\n");
    // Fails like the set above but still edits the file: the old gateway value goes and session
    // stays as it was. Otherwise the next run would read "sk-old" again.
    EXPECT_NE(invoke.run("vault_set", R"({"account":"gateway","value":"sk-new"})").code, 0);
    EXPECT_EQ(read_file(invoke.file()), "{\n  \"session\": \"legacy\"\n}");
}

TEST(Vault, ALockedKeyringIsNeitherEmptyNorReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "a store locked apart from the session is the Secret Service's (Linux); the Credential "
                    "Manager opens with the user's session";
#endif
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    InvokeRunner invoke;
    // Stores a value while the keyring is open, so the file already holds something sealed when
    // the lock comes.
    ASSERT_EQ(invoke.run("vault_set", R"({"account":"session","value":"tok"})").code, 0);
    const std::string sealed_file = read_file(invoke.file());

    platform::SpawnOptions lock;
    lock.argv = {"dbus-send",
                 "--session",
                 "--print-reply",
                 "--dest=org.freedesktop.secrets",
                 "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service.Lock",
                 "array:objpath:/org/freedesktop/secrets/collection/login"};
    auto locked = platform::run_captured(lock);
    // dbus-send may start and still be refused, so both the spawn and the exit code count; the
    // checks below mean nothing unless the keyring is really locked.
    ASSERT_TRUE(locked.ok() && locked->code == 0) << (locked.ok() ? locked->err : locked.error());

    auto get = invoke.run("vault_get", R"({"account":"session"})");
    EXPECT_NE(get.code, 0) << "a locked keyring must not make the user look signed out: " << get.out;
    // rfind from position 0 tests for a prefix. The prefix includes the reason, so a failure of
    // another kind, such as an unreachable bus, does not pass.
    EXPECT_EQ(get.err.rfind("系统钥匙串不可用，无法读取已保存的登录：the keyring is locked", 0), 0u) << get.err;

    auto set = invoke.run("vault_set", R"({"account":"gateway","value":"sk-live"})");
    EXPECT_NE(set.code, 0);
    EXPECT_EQ(set.err.rfind("系统钥匙串不可用，本次登录不会保存：the keyring is locked", 0), 0u) << set.err;
    EXPECT_EQ(read_file(invoke.file()), sealed_file) << "no clear value, no value sealed under a replacement key";
}

TEST(Vault, FailsWithTheSystemTextWhenTheFolderCannotBeMade) {
    CORVANE_REQUIRE_PRIVATE_KEYRING();
    TempFolder temp;
    // With a plain file as its parent, the folder cannot be created, and the system answers
    // ENOTDIR, which is 20 on Linux.
    write_file(temp / "blocker", "a file where the folder should be");
    AgentState agent;
    HostContext ctx{agent, {temp.str(), temp / "blocker/com.vantorix.corvane", "", ""}, "", ""};
    // A delete is enough to need the folder, since it writes the file even when the account is
    // absent.
    auto reply = vault_delete(ctx, "session");
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace corvane::secrets
