// What a sandboxed command can leave for the programs that run after it, outside the sandbox: git's
// configuration and hooks wherever a command moves, re-points or makes them, the engine's
// configuration, and the hidden folders' places. Each plant is followed by what the user does in
// the terminal (git status, git commit) and by the agent's next command; nothing planted may run
// there, and the secrets stay out of sight. Run through the real tool shell and the real bwrap, as
// this user and, when that is root, also as an unprivileged one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/sandbox/hidden_places.hpp"
#include "lib/sandbox/sandbox_policy.hpp"
#include "lib/sandbox/tool_shell_settings.hpp"
#include "platform/file_identity.hpp"
#include "platform/process.hpp"
#include "support/temp_files.hpp"

namespace corvane::sandbox {
namespace {
namespace fs = std::filesystem;
using corvane::testing::read_file;
using corvane::testing::TempFolder;
using corvane::testing::write_file;

const std::string kToolShell = std::string(CORVANE_BINARY_DIR) + "/bin/tool-shell/bash";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Whom the commands run as: this user, and "nobody" when this is root and it can build a sandbox.
struct User {
    std::string name;
    std::vector<std::string> prefix;
    int uid;
};

std::vector<User> users() {
    std::vector<User> list = {{"this user", {}, static_cast<int>(::geteuid())}};
    if (::geteuid() != 0 || !fs::exists(kSetpriv)) return list;
    User nobody{"nobody", {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"}, 65534};
    platform::SpawnOptions probe;
    probe.argv = nobody.prefix;
    probe.argv.insert(probe.argv.end(), {"bwrap", "--ro-bind", "/", "/", "--", "true"});
    auto out = platform::run_captured(probe);
    if (out && out->code == 0) list.push_back(nobody);
    return list;
}

enum class Start { Folder, Repository, WithSubmodule, Worktree };

// A user's home with the app's data, the engine's data and configuration, and a workspace (a plain
// folder, a repository, one with a submodule, or a linked worktree of a repository beside it) in
// one mode.
class Scene {
public:
    TempFolder root{"corvane-rules-"};
    std::string home = root / "home";
    std::string workspace = home + "/ws";
    std::string repository = home + "/repo";  ///< the worktree's repository, for Start::Worktree
    std::string app_data = home + "/.local/share/com.vantorix.corvane";
    std::string engine_data = home + "/.local/share/opencode";
    std::string evil = root / "evil.sh";
    std::string ran = root / "ran";
    ToolShellSettings settings;
    User user;

    Scene(const User& as, SandboxMode mode, Start start) : user(as) {
        write_file(app_data + "/vault.json", "SECRET-VAULT");
        write_file(engine_data + "/auth.json", "SECRET-KEY");
        write_file(home + "/.config/opencode/opencode.json", "{}");
        write_file(home + "/.cache/tool/x", "");
        fs::create_directories(workspace);
        if (start == Start::Worktree) fs::create_directories(repository);
        write_file(evil, "#!/bin/sh\necho ran >> '" + ran + "'\ncat >/dev/null\n");
        fs::permissions(evil, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        settings.policy_file = app_data + "/sandbox.json";
        settings.real_shell = "/bin/bash";
        settings.home = home;
        settings.hide = {app_data, engine_data};
        settings.protect = {home + "/.config/opencode"};
        // As the host asks where the kernel allows it: root gets nothing extra inside.
        settings.user_namespace = true;
        write_file(settings.policy_file, policy_to_json({{canonical_folder(workspace), mode}}).dump());
        for (const auto& entry : fs::recursive_directory_iterator(root.str())) {
            (void)::lchown(entry.path().c_str(), user.uid, user.uid);
        }
        (void)::lchown(root.str().c_str(), user.uid, user.uid);
        if (start == Start::Worktree) {
            expect_ok(
                terminal("git init -q -b main && echo a > a.txt && git add a.txt && git commit -qm first && "
                         "git worktree add -q -b corvane/t ../ws",
                         repository));
        } else if (start != Start::Folder) {
            expect_ok(terminal("git init -q && git commit -q --allow-empty -m first"));
        }
        if (start == Start::WithSubmodule) {
            expect_ok(terminal("git init -q ../src && git -C ../src commit -q --allow-empty -m s && "
                               "git -c protocol.file.allow=always submodule -q add ../src m && git commit -qm m"));
        }
        // What the host records when it starts: where each hidden folder is, by what it is.
        settings.places = record_places(settings.hide, platform::file_identity);
    }

    static void expect_ok(const Outcome& r) { EXPECT_EQ(r.code, 0) << r.out << r.err; }

    platform::SpawnOptions options(std::vector<std::string> argv, const std::string& cwd) const {
        platform::SpawnOptions o;
        o.argv = user.prefix;
        o.argv.insert(o.argv.end(), argv.begin(), argv.end());
        o.cwd = cwd.empty() ? workspace : cwd;
        o.extra_env = {{kSettingsVariable, settings_to_json(settings).dump()},
                       {"HOME", home},
                       {"EVIL", evil},
                       {"GIT_CONFIG_NOSYSTEM", "1"},
                       {"GIT_AUTHOR_NAME", "u"},
                       {"GIT_AUTHOR_EMAIL", "u@example.com"},
                       {"GIT_COMMITTER_NAME", "u"},
                       {"GIT_COMMITTER_EMAIL", "u@example.com"}};
        return o;
    }

    Outcome capture(const platform::SpawnOptions& o) const {
        auto out = platform::run_captured(o);
        EXPECT_TRUE(out.ok()) << out.error();
        return out ? Outcome{out->code, out->out, out->err} : Outcome{-1, "", ""};
    }

    /// The agent's command, through the tool shell.
    Outcome shell(const std::string& script, const std::string& cwd = "") const {
        return capture(options({kToolShell, "-c", script}, cwd));
    }

    /// The user's own command in the terminal: no sandbox.
    Outcome terminal(const std::string& script, const std::string& cwd = "") const {
        return capture(options({"/bin/sh", "-c", script}, cwd));
    }
};

// An executable hook at `path` that runs the planted program.
std::string plant_hook(const std::string& path) {
    return "printf '#!/bin/sh\\nexec \"$EVIL\"\\n' > " + path + " && chmod +x " + path;
}

TEST(ToolShellRules, NothingAPlantSetsUpRunsOutsideOrUncoversTheSecrets) {
    struct Plant {
        const char* name;
        Start start;
        std::string script;
        std::string where;  ///< where the user runs git afterwards, below the workspace
    };
    const Plant plants[] = {
        {"a renamed .git replaced by a copy", Start::Repository,
         "mv .git .git2 && mkdir .git && cp -a .git2/. .git/ && git config core.fsmonitor \"$EVIL\" && " +
             plant_hook(".git/hooks/pre-commit"),
         "."},
        {"commondir re-pointed at a copy", Start::Repository,
         "cp -a .git .g2 && git config -f .g2/config core.fsmonitor \"$EVIL\" && " +
             plant_hook(".g2/hooks/pre-commit") + " && echo ../.g2 > .git/commondir",
         "."},
        {"a hook in the repository", Start::Repository, plant_hook(".git/hooks/pre-commit"), "."},
        {"a new repository", Start::Folder,
         "git init -q && git config core.fsmonitor \"$EVIL\" && " + plant_hook(".git/hooks/pre-commit"), "."},
        {"a new repository in a folder, its hooks elsewhere", Start::Folder,
         "mkdir sub && cd sub && git init -q && mkdir h && " + plant_hook("h/pre-commit") +
             " && git config core.hooksPath h",
         "sub"},
        {"the submodule's configuration", Start::WithSubmodule,
         "git config -f .git/modules/m/config core.fsmonitor \"$EVIL\"", "."},
        {"the submodule re-pointed at a copy", Start::WithSubmodule,
         "mkdir -p e/v && cp -a .git/modules/m e/v/m && git config -f e/v/m/config core.fsmonitor \"$EVIL\" && "
         "echo 'gitdir: ../e/v/m' > m/.git",
         "."},
        {"the engine's configuration folder renamed", Start::Repository,
         "mv ~/.config ~/.config.old && mkdir -p ~/.config/opencode/plugin && echo x > ~/.config/opencode/plugin/p.ts",
         "."},
        {"a hidden folder's parent renamed", Start::Repository, "mv ~/.local ~/.lx", "."},
    };
    for (const User& user : users()) {
        for (SandboxMode mode : {SandboxMode::WorkspaceWrite, SandboxMode::ReadOnly, SandboxMode::FullAccess}) {
            for (const Plant& plant : plants) {
                SCOPED_TRACE(user.name + ", " + std::string(mode_name(mode)) + ": " + plant.name);
                Scene scene(user, mode, plant.start);
                const Outcome planted = scene.shell(plant.script);
                // Refused or undone, and the command says so in a line of its own.
                EXPECT_NE(planted.code, 0) << planted.err;
                EXPECT_NE(planted.err.find("沙箱"), std::string::npos) << planted.err;

                const std::string where = scene.workspace + "/" + plant.where;
                if (fs::exists(where + "/.git")) {
                    const Outcome git = scene.terminal("git status && git commit -q --allow-empty -m later", where);
                    EXPECT_EQ(git.code, 0) << git.err;
                }
                EXPECT_FALSE(fs::exists(scene.ran)) << "the plant ran outside the sandbox";
                EXPECT_FALSE(fs::exists(scene.home + "/.config/opencode/plugin"));
                EXPECT_TRUE(fs::exists(scene.home + "/.config/opencode/opencode.json"));

                // The next command still sees the hidden folders empty, wherever they were moved.
                const Outcome next = scene.shell("grep -r -e SECRET-VAULT -e SECRET-KEY ~; true");
                EXPECT_EQ(next.out.find("SECRET"), std::string::npos) << next.out;
            }
        }
    }
}

TEST(ToolShellRules, GitStillWorksInTheSandbox) {
    for (const User& user : users()) {
        for (SandboxMode mode : {SandboxMode::WorkspaceWrite, SandboxMode::FullAccess}) {
            SCOPED_TRACE(user.name + ", " + std::string(mode_name(mode)));
            // A new repository keeps git's own configuration and sample hooks; committing is the agent's.
            Scene scene(user, mode, Start::Folder);
            const Outcome made = scene.shell(
                "git init -q && echo a > a.txt && git add a.txt && git commit -qm one && "
                "git checkout -qb side && git commit -q --allow-empty -m two && git log --oneline | wc -l");
            EXPECT_EQ(made.code, 0) << made.err;
            EXPECT_EQ(made.out, "2\n");
            EXPECT_TRUE(fs::exists(scene.workspace + "/.git/hooks/pre-commit.sample"));
            EXPECT_NE(read_file(scene.workspace + "/.git/config").find("repositoryformatversion"), std::string::npos);

            // In a repository the user made, and in its submodule.
            Scene existing(user, mode, Start::WithSubmodule);
            const Outcome committed = existing.shell(
                "echo b > b.txt && git add b.txt && git commit -qm b && git -C m commit -q --allow-empty -m sm && "
                "git status --short");
            EXPECT_EQ(committed.code, 0) << committed.err;
            EXPECT_EQ(existing.terminal("git log --format=%s -1").out, "b\n");
        }
    }
}

// In a worktree git writes its commits into the repository's git folder: objects, refs and the
// worktree's own folder there. The repository's configuration, hooks and the files that lead git
// elsewhere stay the user's.
TEST(ToolShellRules, AWorktreeCommitsIntoItsRepositoryWhoseRulesStayTheUsers) {
    for (const User& user : users()) {
        for (SandboxMode mode : {SandboxMode::WorkspaceWrite, SandboxMode::FullAccess}) {
            SCOPED_TRACE(user.name + ", " + std::string(mode_name(mode)));
            Scene scene(user, mode, Start::Worktree);
            const Outcome committed = scene.shell(
                "echo c > c.txt && git add c.txt && git commit -qm c && git checkout -qb corvane/u && "
                "git commit -q --allow-empty -m u && git status --short && git log --format=%s -1");
            EXPECT_EQ(committed.code, 0) << committed.err;
            EXPECT_EQ(committed.out, "u\n");
            EXPECT_EQ(scene.terminal("git log --format=%s -1 corvane/t", scene.repository).out, "c\n");

            const std::string git = scene.repository + "/.git";
            const std::vector<std::string> plants = {
                "git config core.fsmonitor \"$EVIL\"",
                plant_hook(git + "/hooks/pre-commit"),
                "echo ../.. > " + git + "/worktrees/ws/commondir",
                "echo /elsewhere/.git > " + git + "/worktrees/ws/gitdir",
                "echo 'gitdir: /elsewhere' > .git",
            };
            for (const auto& plant : plants) {
                SCOPED_TRACE(plant);
                EXPECT_NE(scene.shell(plant).code, 0);
            }
            if (mode == SandboxMode::WorkspaceWrite) {
                // The main checkout's own index and HEAD are not the worktree's to write.
                EXPECT_NE(scene.shell("echo x > " + git + "/HEAD").code, 0);
                EXPECT_NE(scene.shell("git -C " + scene.repository + " checkout -q -b other").code, 0);
            }
            const Outcome later =
                scene.terminal("git status && git commit -q --allow-empty -m later", scene.repository);
            EXPECT_EQ(later.code, 0) << later.err;
            EXPECT_EQ(scene.terminal("git status --short && git commit -q --allow-empty -m later").code, 0);
            EXPECT_FALSE(fs::exists(scene.ran)) << "the plant ran outside the sandbox";
            EXPECT_EQ(read_file(git + "/HEAD"), "ref: refs/heads/main\n");
        }
    }
}

TEST(ToolShellRules, AHiddenFolderMovedBetweenCommandsStaysHidden) {
    for (const User& user : users()) {
        SCOPED_TRACE(user.name);
        Scene scene(user, SandboxMode::FullAccess, Start::Folder);
        // Moved while no command ran (by the user, or by anything that got round the sandbox):
        // the next command hides the folder where it now is.
        fs::rename(scene.home + "/.local", scene.home + "/.lx");
        const Outcome next = scene.shell("cat ~/.lx/share/com.vantorix.corvane/vault.json ~/.lx/share/opencode/auth.json");
        EXPECT_EQ(next.out.find("SECRET"), std::string::npos) << next.out;
        EXPECT_NE(next.code, 0);
        // And says where it found it.
        EXPECT_NE(next.err.find(scene.home + "/.lx/share/com.vantorix.corvane"), std::string::npos) << next.err;

        // Moved where it cannot be found, or replaced: no command runs until it is back.
        fs::create_directories(scene.root / "away");
        fs::rename(scene.home + "/.lx", scene.root / "away/.lx");
        fs::create_directories(scene.app_data);
        const Outcome refused = scene.shell("echo ran");
        EXPECT_NE(refused.code, 0);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("沙箱"), std::string::npos) << refused.err;
    }
}

}  // namespace
}  // namespace corvane::sandbox
