#include "lib/sandbox/sandbox_plan.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/sandbox/git_rules.hpp"

namespace corvane::sandbox {
namespace fs = std::filesystem;
namespace {

// Looks at the path itself, so a dangling symbolic link counts as existing. A lookup that fails,
// for instance on a folder without access, counts as absent.
bool exists_no_follow(const std::string& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

bool is_folder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool within_any(const std::string& path, const std::vector<std::string>& roots) {
    return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return is_within(path, root); });
}

// The sandbox has a /dev of its own: nothing there to hide.
bool private_inside(const std::string& path) { return is_within(path, "/dev"); }

void add_unique(std::vector<std::string>& list, std::string path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
}

// A mount point cannot be renamed, replaced or removed. Binding each folder between a guarded path
// and the writable folder holding it onto itself keeps the guard where the path is: a command
// cannot move a parent away (the mounts would go with it) and make a new one in its place.
std::vector<std::string> pinned_folders(const SandboxPlan& plan) {
    std::vector<std::string> pinned;
    auto pin_above = [&](const std::string& path, bool self) {
        std::string root;
        for (const auto& folder : plan.writable) {
            if (is_within(path, folder) && folder.size() > root.size()) root = folder;
        }
        if (root.empty() || (self && within_any(path, plan.hidden))) return;
        for (fs::path at = self ? fs::path(path) : fs::path(path).parent_path();
             at.string().size() > root.size() && is_within(at.string(), root); at = at.parent_path()) {
            std::error_code error;
            if (fs::symlink_status(at, error).type() == fs::file_type::directory) add_unique(pinned, at.string());
        }
    };
    for (const auto* list : {&plan.read_only, &plan.watched, &plan.hidden}) {
        for (const auto& path : *list) pin_above(path, false);
    }
    for (const auto& git_dir : plan.git_dirs) pin_above(git_dir, true);
    // Outer folders first: a bind carries the mounts below it along.
    std::sort(pinned.begin(), pinned.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return pinned;
}

}  // namespace

// The one list of what "workspace-write" lets package managers write below the home folder. Only
// caches whose files no program runs later as they stand: never a folder of installed programs
// (pnpm's and yarn's global bins, npx's packages, the Gradle wrapper's distributions), of settings
// or of init scripts (~/.gradle/init.d, ~/.m2/settings.xml), which another tool would obey outside
// the sandbox. A folder on PATH stays read-only even inside one of these.
const std::vector<std::string>& tool_cache_folders() {
    static const std::vector<std::string> folders = {
        // Rebuildable downloads and build outputs; the engine's plugin cache in it stays read-only.
        ".cache",
        // npm's content-addressed store: each file is named by its hash, checked when read.
        ".npm/_cacache",
        // npm's own logs: read by no program.
        ".npm/_logs",
        // pnpm's content-addressed store (older and newer places); its global bins beside it stay out.
        ".pnpm-store",
        ".local/share/pnpm/store",
        // Yarn's archives, checked against the lockfile's checksums.
        ".yarn/berry/cache",
        // Bun's package archives; its global installs beside it stay out.
        ".bun/install/cache",
        // Crates as downloaded, checked against the index's checksums, and their unpacked sources,
        // compiled only by a build that depends on that very crate (like the workspace's own code).
        ".cargo/registry",
        ".cargo/git",
        // Go's module cache, checked against go.sum and the checksum database.
        "go/pkg/mod",
        // Maven's and Gradle's downloaded artifacts, used only by builds that name them.
        ".m2/repository",
        ".gradle/caches",
        // NuGet's downloaded packages, used only by projects that reference them.
        ".nuget/packages",
    };
    return folders;
}

// Programs that tools keep inside those caches and run later on their own (on the next commit, the
// next `pnpm` typed): read-only in every mode, like a folder on PATH.
const std::vector<std::string>& programs_in_tool_caches() {
    static const std::vector<std::string> folders = {
        ".cache/pre-commit",             // the hook environments pre-commit runs on each commit
        ".cache/node/corepack",          // the package managers corepack runs for `pnpm`, `yarn`
        ".cache/pypoetry/virtualenvs",   // the environments `poetry run` runs in
        ".cache/ms-playwright",          // the browsers Playwright's tests start
    };
    return folders;
}

std::vector<std::string> rule_paths(const std::string& workspace) {
    std::vector<std::string> paths;
    // The engine reads its configuration from the workspace and from every folder above it.
    for (fs::path folder(workspace);; folder = folder.parent_path()) {
        for (const char* name : {"opencode.json", "opencode.jsonc", ".opencode"}) {
            paths.push_back((folder / name).string());
        }
        if (!folder.has_parent_path() || folder.parent_path() == folder) break;
    }
    return paths;
}

SandboxPlan plan_sandbox(const ToolShellSettings& settings, const Policy& policy, const std::string& cwd,
                         const std::vector<std::string>& bus_sockets) {
    SandboxPlan plan;
    plan.user_namespace = settings.user_namespace;
    plan.without_socket_scope = settings.without_socket_scope;
    plan.cwd = canonical_folder(cwd);
    auto found = workspace_of(policy, plan.cwd);
    plan.mode = found ? found->mode : SandboxMode::ReadOnly;
    if (found) plan.workspace = found->workspace;

    const std::string home = settings.home.empty() ? std::string() : canonical_folder(settings.home);
    const auto worktree = plan.workspace.empty() ? std::nullopt : linked_worktree(plan.workspace);
    // The private /tmp covers whatever lives below /tmp: the folders the command works in come back,
    // and so does a worktree's repository, without which git cannot work there.
    for (const std::string& folder : {home, plan.workspace, plan.cwd, worktree ? worktree->common_dir : ""}) {
        if (!folder.empty() && is_within(folder, "/tmp")) add_unique(plan.visible, folder);
    }
    switch (plan.mode) {
        case SandboxMode::WorkspaceWrite:
            plan.writable.push_back(plan.workspace);
            for (const auto& cache : tool_cache_folders()) {
                std::string folder = (fs::path(home) / cache).string();
                if (!home.empty() && is_folder(folder)) add_unique(plan.writable, folder);
            }
            break;
        case SandboxMode::FullAccess:
            if (!home.empty()) plan.writable.push_back(home);
            if (home.empty() || !is_within(plan.workspace, home)) plan.writable.push_back(plan.workspace);
            break;
        case SandboxMode::ReadOnly:
            break;
    }
    // Where the command may write its workspace, git may write what a commit there needs.
    if (worktree && !plan.writable.empty()) {
        for (auto& folder : worktree_git_writes(*worktree)) {
            if (!within_any(folder, plan.writable)) plan.writable.push_back(std::move(folder));
        }
    }

    std::vector<std::string> hide = settings.hide;
    hide.insert(hide.end(), bus_sockets.begin(), bus_sockets.end());
    std::vector<std::string> candidates;
    for (const auto& path : hide) {
        std::string canonical = canonical_folder(path);
        if (!private_inside(canonical) && exists_no_follow(canonical)) add_unique(candidates, canonical);
    }
    // What lies in a hidden folder is gone with it.
    for (const auto& path : candidates) {
        const bool inside_another = std::any_of(candidates.begin(), candidates.end(), [&](const std::string& other) {
            return other != path && is_within(path, other);
        });
        if (!inside_another) plan.hidden.push_back(path);
    }

    std::vector<std::string> rules = plan.workspace.empty() ? std::vector<std::string>{} : rule_paths(plan.workspace);
    for (const auto& path : settings.protect) rules.push_back(path);
    for (const auto& folder : settings.program_folders) {
        if (fs::path(folder).is_absolute()) rules.push_back(canonical_folder(folder));
    }
    if (!home.empty()) {
        for (const auto& folder : programs_in_tool_caches()) rules.push_back((fs::path(home) / folder).string());
    }
    if (!plan.workspace.empty() && !plan.writable.empty()) {
        GitRules git = git_rules(plan.workspace, plan.cwd, plan.writable);
        rules.insert(rules.end(), git.files.begin(), git.files.end());
        plan.git_dirs = std::move(git.git_dirs);
    }
    for (const auto& path : rules) {
        // Only what a command could otherwise write needs guarding; a hidden folder is out of reach.
        if (!within_any(path, plan.writable) || within_any(path, plan.hidden)) continue;
        add_unique(exists_no_follow(path) ? plan.read_only : plan.watched, path);
    }
    plan.pinned = pinned_folders(plan);
    return plan;
}

std::vector<std::string> isolation_arguments(bool user_namespace) {
    std::vector<std::string> args;
    // Run by root, bwrap would otherwise keep every capability inside, and a command could undo
    // the mounts below (unmount a hidden folder, remount the home folder writable). In a user
    // namespace of its own root inside has no rights over the system's. A nested one stays allowed
    // (browsers' own sandboxes need it): the mounts it inherits are locked, so it undoes none of
    // them, and root, holding no capability, cannot even make one.
    if (user_namespace) args = {"--unshare-user"};
    args.insert(args.end(), {
        "--cap-drop", "ALL",
        // No view of the host's processes; the whole sandbox ends with the command.
        "--unshare-pid", "--die-with-parent", "--new-session",
        "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp",
    });
    return args;
}

std::vector<std::string> bwrap_arguments(const SandboxPlan& plan, const std::vector<std::string>& command) {
    std::vector<std::string> args = isolation_arguments(plan.user_namespace);
    for (const auto& folder : plan.visible) args.insert(args.end(), {"--ro-bind", folder, folder});
    for (const auto& folder : plan.writable) args.insert(args.end(), {"--bind", folder, folder});
    for (const auto& folder : plan.pinned) args.insert(args.end(), {"--bind", folder, folder});
    for (const auto& path : plan.hidden) {
        if (is_folder(path)) {
            args.insert(args.end(), {"--tmpfs", path});
        } else {
            args.insert(args.end(), {"--ro-bind", "/dev/null", path});
        }
    }
    for (const auto& path : plan.read_only) args.insert(args.end(), {"--ro-bind", path, path});
    args.insert(args.end(), {"--chdir", plan.cwd, "--"});
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

// Splits the address at ";" into entries and each unix entry at "," into pairs:
// "unix:path=/run/bus,guid=1;tcp:host=x" gives just "/run/bus". An abstract socket has no path
// pair and adds nothing.
std::vector<std::string> bus_socket_paths(const std::string& address) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= address.size()) {
        std::size_t end = address.find(';', start);
        if (end == std::string::npos) end = address.size();
        std::string entry = address.substr(start, end - start);
        if (entry.starts_with("unix:")) {
            std::string rest = entry.substr(5);
            for (std::size_t at = 0; at <= rest.size();) {
                std::size_t comma = rest.find(',', at);
                if (comma == std::string::npos) comma = rest.size();
                std::string pair = rest.substr(at, comma - at);
                if (pair.starts_with("path=") && pair.size() > 5) paths.push_back(pair.substr(5));
                at = comma + 1;
            }
        }
        start = end + 1;
    }
    return paths;
}

std::vector<std::string> tool_environment(const std::vector<std::string>& environment) {
    static const std::vector<std::string> kEngineOnly = {
        "OPENCODE_SERVER_PASSWORD", "OPENCODE_SERVER_USERNAME", "OPENCODE_CONFIG", "OPENCODE_CONFIG_CONTENT",
        "OPENCODE_CONFIG_DIR",      "OPENCODE_DB",              "DBUS_SESSION_BUS_ADDRESS", "GNOME_KEYRING_CONTROL",
        kSettingsVariable,
    };
    std::vector<std::string> kept;
    for (const auto& entry : environment) {
        // The whole name is compared, so a variable that merely begins like a listed one is kept.
        // An entry without "=" is compared in full.
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(kEngineOnly.begin(), kEngineOnly.end(), name) == kEngineOnly.end()) kept.push_back(entry);
    }
    return kept;
}

std::string read_only_hint(SandboxMode mode) {
    switch (mode) {
        case SandboxMode::ReadOnly:
            return "沙箱（只读）：命令只能写入 /tmp。可在输入框菜单或设置中切换为「工作区可写」或「完全访问」。";
        case SandboxMode::FullAccess:
            return "沙箱（完全访问）：此路径受保护（内核配置、.git/config、.git/hooks 或应用数据），只能由你修改。";
        case SandboxMode::WorkspaceWrite:
            // Leaves the switch for the last return, which thereby also serves a value outside the
            // enum.
            break;
    }
    return "沙箱（工作区可写）：工作区之外只读。需要写入其他位置时，可在输入框菜单或设置中切换为「完全访问」。";
}

// The wording of the system error follows the command's locale, so the English and the Chinese
// text are both searched for; output in another language gives false.
bool mentions_read_only(const std::string& output) {
    return output.find("Read-only file system") != std::string::npos ||
           output.find("只读文件系统") != std::string::npos;
}

}  // namespace corvane::sandbox
