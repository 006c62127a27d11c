/*
 * Covers what happens around an engine start without launching one: making the password and port,
 * building the command line, finding the program file, deriving folders and handling the gateway
 * key file. The values feed one another: UserFolders yields EnginePaths, and EnginePaths tells the
 * key functions where to write and delete. Cases that touch the disk work inside a TempFolder of
 * their own; the others compare returned values. Failures are expected as results holding the
 * system's error text, not as exceptions.
 */
#include "lib/engine/engine_launch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/engine_test_support.hpp"
#include "lib/engine/engine_candidates.hpp"
#include "lib/engine/engine_paths.hpp"
#include "lib/net/loopback_proxy.hpp"
#include "support/file_access.hpp"
#include "support/platform_expect.hpp"

namespace corvane::engine {
namespace {
using corvane::testing::native_path;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Collecting the passwords in a set makes a repeat visible: two equal ones would leave fewer than
// 50 entries. 48 hex digits carry 192 bits, so a chance repeat is out of the question.
TEST(EngineLaunch, PasswordsAre48LowercaseHexAndFreshEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto password = make_engine_password();
        ASSERT_TRUE(password.ok()) << password.error();
        ASSERT_EQ(password->size(), 48u);
        EXPECT_EQ(password->find_first_not_of("0123456789abcdef"), std::string::npos) << *password;
        seen.insert(*password);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(EngineLaunch, CommandLineServesOnLoopbackForThePageOriginsAlone) {
    EXPECT_EQ(engine_command_line("/opt/opencode", 4321, {"corvane://localhost"}),
              (std::vector<std::string>{"/opt/opencode", "serve", "--hostname", "127.0.0.1", "--port", "4321", "--cors",
                                        "corvane://localhost", "--log-level", "WARN"}));
    EXPECT_EQ(
        engine_command_line("/opt/opencode", 4321, {"corvane://localhost", "http://localhost:5173"}),
        (std::vector<std::string>{"/opt/opencode", "serve", "--hostname", "127.0.0.1", "--port", "4321", "--cors",
                                  "corvane://localhost", "--cors", "http://localhost:5173", "--log-level", "WARN"}));
}

TEST(EngineCandidates, BesideTheExecutableFirstThenTheBinariesFolder) {
    std::vector<std::string> expected = {"/app/opencode",
                                         "/app/opencode.exe",
                                         "/app/opencode-aarch64-apple-darwin",
                                         "/app/opencode-x86_64-apple-darwin",
                                         "/app/opencode-x86_64-pc-windows-msvc.exe",
                                         "/src/binaries/opencode-aarch64-apple-darwin",
                                         "/src/binaries/opencode-x86_64-apple-darwin",
                                         "/src/binaries/opencode-x86_64-pc-windows-msvc.exe",
                                         "/src/binaries/opencode-x86_64-unknown-linux-gnu"};
    // Arguments and expected rows both go through native_path, so the two sides are compared in
    // the same form.
    for (auto& path : expected) path = native_path(path);
    EXPECT_EQ(engine_candidates(native_path("/app"), native_path("/src/binaries")), expected);
    // Nine rows less the five beside the executable leave the four in the binaries folder.
    EXPECT_EQ(engine_candidates("", "/b").size(), 4u) << "an unknown executable folder leaves out rows 1-5";
    EXPECT_EQ(development_binaries_dir(), std::string(CORVANE_SOURCE_DIR) + "/apps/desktop/host/binaries");
}

TEST(EngineCandidates, TheFirstRegularFileWins) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "a");  // a folder is no engine
    write_file(dir / "b", "#!");
    write_file(dir / "c", "#!");
    // The missing path and the folder are skipped without an error, and b wins over c by its place
    // in the list alone.
    EXPECT_EQ(first_regular_file({dir / "none", dir / "a", dir / "b", dir / "c"}), dir / "b");
    EXPECT_EQ(first_regular_file({dir / "none", dir / "a"}), std::nullopt);
    EXPECT_EQ(first_regular_file({}), std::nullopt);
}

TEST(EngineCandidates, LinksAreFollowed) {
    TempFolder dir;
    CORVANE_REQUIRE_SYMLINKS(dir.str());
    std::filesystem::create_symlink(dir / "missing", dir / "b");  // a dangling link is no engine
    write_file(dir / "real", "#!");
    std::filesystem::create_symlink(dir / "real", dir / "c");  // a link to a file is
    write_file(dir / "d", "#!");
    // The path comes back as listed, dir/c, not resolved to dir/real.
    EXPECT_EQ(first_regular_file({dir / "none", dir / "b", dir / "c", dir / "d"}), dir / "c");
}

// A host killed while its engine ran leaves the key file; the next start removes it, in the memory
// folder and in the disk folder an earlier run without one used.
TEST(EnginePaths, LeftoverGatewayKeysAreRemovedAtStart) {
    TempFolder dir;
    const UserFolders folders{dir / "home", dir / "data", "", "", dir / "runtime"};
    for (const std::string& key : {dir / "runtime/gateway-key", dir / "data/opencode/private/gateway-key"})
        write_file(key, "gw-secret");
    // A neighbour that must survive: the cleanup takes key files, not the engine folder's other
    // contents.
    write_file(dir / "data/opencode/opencode.json", "{}");
    remove_leftover_gateway_keys(folders);
    EXPECT_FALSE(std::filesystem::exists(dir / "runtime/gateway-key"));
    EXPECT_FALSE(std::filesystem::exists(dir / "data/opencode/private/gateway-key"));
    EXPECT_EQ(read_file(dir / "data/opencode/opencode.json"), "{}");

    // In shared memory each run had a folder of its own name: the earlier runs' go, nothing else.
    const std::string shm = dir / "shm";
    // The last member marks the runtime folder as one named for a single run. This run's own
    // folder, ending in 0a1b, is not created here; the siblings sharing its name up to the last
    // dash are the ones at stake.
    UserFolders shared{dir / "home", dir / "data", "", "", shm + "/com.vantorix.corvane-7-0a1b", true};
    for (const std::string& key : {shm + "/com.vantorix.corvane-7-9f8e/gateway-key", shm + "/other-7-9f8e/gateway-key"})
        write_file(key, "gw-secret");
    write_file(shm + "/com.vantorix.corvane-7-7c6d/kept", "not a key");
    remove_leftover_gateway_keys(shared);
    // A folder that held nothing but a key goes with it. A different prefix keeps even its key,
    // and a folder with the right prefix keeps a file that is no key.
    EXPECT_FALSE(std::filesystem::exists(shm + "/com.vantorix.corvane-7-9f8e"));
    EXPECT_TRUE(std::filesystem::exists(shm + "/other-7-9f8e/gateway-key"));
    EXPECT_TRUE(std::filesystem::exists(shm + "/com.vantorix.corvane-7-7c6d/kept"));
}

// The engine keeps the user's proxy for the outside world, never for this machine.
TEST(EngineEnvironment, LoopbackIsAddedToTheUsersNoProxyList) {
    const std::pair<const char*, const char*> rows[] = {
        {"", "localhost,127.0.0.1,127.0.0.0/8,::1"},
        {"corp.example,.internal", "corp.example,.internal,localhost,127.0.0.1,127.0.0.0/8,::1"},
        {"localhost, ::1", "localhost, ::1,127.0.0.1,127.0.0.0/8"},
        {"127.0.0.1,127.0.0.0/8,localhost,::1", "127.0.0.1,127.0.0.0/8,localhost,::1"},
    };
    for (const auto& [user, engine] : rows) EXPECT_EQ(net::with_loopback_hosts(user), engine) << user;
}

TEST(EnginePaths, FoldersAndTheConfigurationHomeFallbacks) {
    const auto p = native_path;
    auto paths = engine_paths({p("/home/u"), p("/home/u/.local/share/com.vantorix.corvane"), "", ""});
    ASSERT_TRUE(paths.ok());
    EXPECT_EQ(paths->folder, p("/home/u/.local/share/com.vantorix.corvane/opencode"));
    EXPECT_EQ(paths->config_file, p("/home/u/.local/share/com.vantorix.corvane/opencode/opencode.json"));
    EXPECT_EQ(paths->db_file, p("/home/u/.local/share/com.vantorix.corvane/opencode/opencode.db"));
    EXPECT_EQ(paths->key_folder, p("/home/u/.local/share/com.vantorix.corvane/opencode/private"));
    EXPECT_EQ(paths->key_file, p("/home/u/.local/share/com.vantorix.corvane/opencode/private/gateway-key"));
    // An empty data folder is an error: there is nowhere to put the engine folder.
    EXPECT_FALSE(engine_paths({p("/home/u"), "", "", ""}).ok());

    auto in_runtime = engine_paths({p("/home/u"), p("/data/app"), "", "", p("/run/user/7/com.vantorix.corvane")});
    ASSERT_TRUE(in_runtime.ok());
    EXPECT_EQ(in_runtime->key_folder, p("/run/user/7/com.vantorix.corvane")) << "the runtime folder when known";
    EXPECT_EQ(in_runtime->key_file, p("/run/user/7/com.vantorix.corvane/gateway-key"));

    // The fallbacks in turn: .config in the home folder, then xdg inside the engine folder, then
    // the current folder when neither home nor data is known.
    EXPECT_EQ(engine_config_home({p("/home/u"), p("/data/app"), "", ""}), p("/home/u/.config"));
    EXPECT_EQ(engine_config_home({"", p("/data/app"), "", ""}), p("/data/app/opencode/xdg"));
    EXPECT_EQ(engine_config_home({"", "", "", ""}), ".");
}

TEST(EnginePaths, AFileWhereTheFolderShouldBeIsTheSystemsError) {
    TempFolder dir;
    write_file(dir / "opencode", "not a folder");
    auto created = create_engine_folder({dir / "opencode", "", ""});
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), "File exists (os error 17)");
    EXPECT_TRUE(create_engine_folder({dir / "x/y/opencode", "", ""}).ok()) << "missing parents are created";
}

TEST(EngineLaunch, TheKeyFileIsTheUsersAloneInAFolderOnlyTheUserEnters) {
    namespace fs = std::filesystem;
    TempFolder dir;
    // A missing folder with missing parents, and an existing one others could enter.
    fs::create_directories(dir / "loose");
    // Open to everyone beforehand, so the check below passes only if write_gateway_key tightens a
    // folder it did not create.
    fs::permissions(dir / "loose", fs::perms::all);
    for (const std::string& folder : {dir / "run/com.vantorix.corvane", dir / "loose"}) {
        EnginePaths paths{dir / "opencode", "", "", folder, (fs::path(folder) / "gateway-key").string()};
        ASSERT_TRUE(write_gateway_key(paths, "vx-secret").ok()) << folder;
        EXPECT_EQ(read_file(paths.key_file), "vx-secret");
        EXPECT_TRUE(corvane::testing::only_the_user_may_open(folder));
        EXPECT_TRUE(corvane::testing::only_the_user_may_open(paths.key_file));
        // The second write meets a file that already exists and is closed to others; it must
        // replace the content, not append or fail.
        ASSERT_TRUE(write_gateway_key(paths, "vx-other").ok()) << "replaced on the next start";
        EXPECT_EQ(read_file(paths.key_file), "vx-other");
        remove_gateway_key(paths);
        EXPECT_FALSE(fs::exists(paths.key_file));
        remove_gateway_key(paths);  // nothing left to delete is no failure
    }
}

// A link in the folder's place could lead anywhere: refused, and nothing written through it.
TEST(EngineLaunch, AKeyFolderThatIsALinkIsRefused) {
    namespace fs = std::filesystem;
    TempFolder dir;
    CORVANE_REQUIRE_SYMLINKS(dir.str());
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    // The link's target is an existing folder, so the refusal has to come from checking the link
    // itself, not from a missing path.
    EnginePaths linked{dir / "opencode", "", "", dir / "linked", dir / "linked/gateway-key"};
    auto refused = write_gateway_key(linked, "vx-secret");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
    EXPECT_FALSE(fs::exists(dir / "elsewhere/gateway-key"));
}

TEST(EngineLaunch, PortsAreFreeLoopbackPorts) {
    auto port = pick_free_port();
    ASSERT_TRUE(port.ok()) << port.error();
    // Zero would ask the system to choose a port at bind time, so it is no usable answer. Picking
    // does not reserve the port; another process may take it before the engine binds it.
    EXPECT_GT(*port, 0);
}

}  // namespace
}  // namespace corvane::engine
