/*
 * Stores states of a workspace as git trees in a separate repository under the app's data folder,
 * and moves files between the two states around a turn. turn_snapshot yields a tree id, and
 * turn_record names a before and an after id under the turn's key. turn_changes and turn_apply
 * look the pair up, compare it, and take a fresh snapshot to see which files have moved on since.
 * turn_apply sends those still present to the trash before it restores or removes anything at
 * their paths.
 */
#include "lib/workspace/turn_snapshots.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "lib/core/file_path.hpp"
#include "lib/workspace/git_runner.hpp"
#include "lib/workspace/text_rules.hpp"
#include "platform/trash.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "无法保存快照：";
constexpr const char* kUndoPrefix = "无法撤销更改：";

// A stable name for a workspace's store (FNV-1a of its path): the same folder finds the same
// store after a restart.
std::string store_name(const std::string& workspace) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : workspace) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen hex digits and the closing NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Splits git's -z output. The NUL after the last field adds no empty part: "M\0a.txt\0" gives "M"
// and "a.txt". An empty field between two NULs is kept, so paired fields stay aligned.
std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::string_view rest(text);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        parts.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return parts;
}

// A key the engine made ("msg_..."): letters, digits and "_" only, so it is a safe ref name.
bool valid_key(const std::string& key) {
    if (key.empty() || key.size() > 100) return false;
    for (char c : key) {
        // The cast matters: isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// A git directory of its own, with the workspace as its work tree. The index lives in `dir_`, so
// adding files here does not stage them in the user's repository. The store must have been opened
// once before other git calls can use it; snapshot() sees to that itself.
class Store {
public:
    Store(const HostContext& ctx, std::string workspace)
        : workspace_(std::move(workspace)),
          dir_((utf8_path(ctx.folders.app_data) / "snapshots" / store_name(workspace_)).string()) {}

    Result<std::string> git(std::vector<std::string> args) const {
        // Git accepts these two options only ahead of the subcommand.
        args.insert(args.begin(), {"--git-dir=" + dir_, "--work-tree=" + workspace_});
        return run_git(workspace_, args);
    }

    // Creates the store on first use. A HEAD file marks one that exists, and then neither init nor
    // the settings below are run.
    Result<void> open() const {
        std::error_code error;
        if (!fs::is_directory(utf8_path(workspace_), error)) return fail("工作区不存在");
        if (fs::exists(utf8_path(dir_) / "HEAD", error)) return {};
        fs::create_directories(utf8_path(dir_), error);
        if (error) return fail(error.message());
        // Bare, so git puts its files straight into `dir_` rather than a .git below it; core.bare
        // is then turned off because the store does have a work tree.
        CORVANE_TRY_VOID(run_git(workspace_, {"init", "-q", "--bare", dir_}));
        // Byte for byte: no line-ending conversion, no filter or hook of the user's or the
        // folder's, whatever their configuration says.
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"core.bare", "false"},
                 {"core.autocrlf", "false"},
                 {"core.symlinks", "true"},
                 {"core.fsmonitor", "false"},
                 {"core.hooksPath", "/dev/null"},
                 {"core.quotepath", "false"},
                 {"gc.auto", "0"},
             }) {
            CORVANE_TRY_VOID(run_git(workspace_, {"--git-dir=" + dir_, "config", key, value}));
        }
        // Git ranks info/attributes above the .gitattributes files in the folder, so this line
        // wins over theirs.
        fs::create_directories(utf8_path(dir_) / "info", error);
        std::ofstream(utf8_path(dir_) / "info" / "attributes") << "* -text -filter -ident -working-tree-encoding\n";
        std::ofstream(utf8_path(dir_) / "workspace") << workspace_ << "\n";
        return {};
    }

    // New files over the limit join the store's exclude list before anything is added.
    Result<void> exclude_large_files() const {
        // Lists only files the store's index does not hold, so one already stored stays in later
        // snapshots even if it grows past the limit. Files excluded earlier are not listed again.
        CORVANE_TRY(const std::string listed, git({"ls-files", "-z", "--others", "--exclude-standard"}));
        std::vector<std::string> large;
        for (const auto& file : split_nul(listed)) {
            std::error_code error;
            const auto size = fs::file_size(utf8_path(workspace_) / utf8_path(file), error);
            // A file of exactly the limit is still stored.
            if (!error && size > kSnapshotFileLimit) large.push_back(file);
        }
        if (large.empty()) return {};
        std::ofstream exclude(utf8_path(dir_) / "info" / "exclude", std::ios::app);
        // The leading slash ties the pattern to the workspace's top: "a[1].bin" becomes
        // "/a\[1].bin", which does not match a namesake in a subfolder.
        for (const auto& file : large) exclude << "/" << escape_pattern(file) << "\n";
        // The plain names are kept beside the escaped patterns, so they can be shown without
        // undoing the escapes.
        std::ofstream(utf8_path(dir_) / "large", std::ios::app) << listed_lines(large);
        return {};
    }

    // Keeps the first mention of each name, in order; a store without the list gives an empty
    // result.
    std::vector<std::string> large_files() const {
        std::ifstream in(utf8_path(dir_) / "large");
        std::vector<std::string> files;
        std::set<std::string> seen;
        for (std::string line; std::getline(in, line);) {
            if (seen.insert(line).second) files.push_back(line);
        }
        return files;
    }

    // Returns the id of a tree holding the workspace as it is now. Large files must be excluded
    // before the add, or they would enter the index and so the tree. write-tree makes no commit
    // and no ref, so the id stays unnamed until turn_record saves it.
    Result<std::string> snapshot() const {
        CORVANE_TRY_VOID(open());
        CORVANE_TRY_VOID(exclude_large_files());
        CORVANE_TRY_VOID(git({"add", "-A", "--ignore-errors", "--", "."}));
        CORVANE_TRY(const std::string tree, git({"write-tree"}));
        return std::string(trim_whitespace(tree));
    }

    std::string ref(const std::string& key, const char* side) const { return "refs/turns/" + key + "/" + side; }

    // rev-parse fails when nothing was recorded under the key, which is reported as the turn's
    // snapshot being gone.
    Result<std::string> side(const std::string& key, const char* which) const {
        auto id = git({"rev-parse", "--verify", "-q", ref(key, which)});
        if (!id) return fail("这一轮的快照已不在");
        return std::string(trim_whitespace(*id));
    }

private:
    static std::string escape_pattern(const std::string& file) {
        std::string out;
        for (char c : file) {
            if (c == '*' || c == '?' || c == '[' || c == '\\' || c == '!' || c == '#') out += '\\';
            out += c;
        }
        return out;
    }
    static std::string listed_lines(const std::vector<std::string>& files) {
        std::string out;
        for (const auto& f : files) out += f + "\n";
        return out;
    }

    // Must stay declared before `dir_`, whose initialiser reads it: members are built in
    // declaration order.
    std::string workspace_;
    std::string dir_;
};

struct FileChange {
    std::string path;
    std::string status;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    // True when the work tree no longer matches the side being left.
    bool changed_since = false;
};

// One character that is not a digit makes the whole count 0, so the "-" of a binary file reads as
// no lines.
std::int64_t count_field(const std::string& text) {
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The files between the turn's two snapshots, and which of them moved on from `left` (the side
// being left) in the work tree now.
Result<std::vector<FileChange>> changes_of(const Store& store, const std::string& before, const std::string& after,
                                           const std::string& left) {
    // With rename detection a renamed file would give three fields (code, old, new) and shift the
    // pairs read below.
    CORVANE_TRY(const std::string status, store.git({"diff", "--no-renames", "--name-status", "-z", before, after}));
    std::vector<FileChange> changes;
    std::map<std::string, std::size_t> by_path;
    const auto fields = split_nul(status);
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        const char code = fields[i].empty() ? 'M' : fields[i][0];
        // Taken before the push, so the size is the index of the entry about to be added.
        by_path[fields[i + 1]] = changes.size();
        // Codes other than A and D, such as a type change, count as modified.
        changes.push_back({fields[i + 1], code == 'A' ? "added" : code == 'D' ? "deleted" : "modified"});
    }
    if (changes.empty()) return changes;
    CORVANE_TRY(const std::string counts, store.git({"diff", "--no-renames", "--numstat", "-z", before, after}));
    for (const auto& record : split_nul(counts)) {
        // "added\tremoved\tpath"; "-" for a binary file.
        const auto tab1 = record.find('\t');
        // In "3\t1\tsrc/a.cpp" the tabs are at 1 and 3, so added is "3", removed is "1" and the
        // path starts at 4. Without a first tab the search starts at npos and finds nothing, so
        // the record is skipped.
        const auto tab2 = record.find('\t', tab1 == std::string::npos ? tab1 : tab1 + 1);
        if (tab2 == std::string::npos) continue;
        auto found = by_path.find(record.substr(tab2 + 1));
        if (found == by_path.end()) continue;
        changes[found->second].added = count_field(record.substr(0, tab1));
        changes[found->second].removed = count_field(record.substr(tab1 + 1, tab2 - tab1 - 1));
    }
    // The present work tree becomes a tree too, so git can compare it with `left`. On undo, a file
    // the turn deleted and someone made again is in `now` but not in `left`, so it counts as moved
    // on.
    CORVANE_TRY(const std::string now, store.snapshot());
    std::vector<std::string> args = {"diff", "--no-renames", "--name-only", "-z", left, now, "--"};
    // Limits the comparison to the turn's own files; literal, so a name with "*" in it does not
    // match others.
    for (const auto& c : changes) args.push_back(":(literal)" + c.path);
    CORVANE_TRY(const std::string moved, store.git(args));
    for (const auto& path : split_nul(moved)) {
        auto found = by_path.find(path);
        if (found != by_path.end()) changes[found->second].changed_since = true;
    }
    return changes;
}

Json changes_json(const std::vector<FileChange>& changes, const Store& store) {
    Json files = Json::array();
    for (const auto& c : changes) {
        files.push_back({{"path", c.path},
                         {"status", c.status},
                         {"added", c.added},
                         {"removed", c.removed},
                         {"changed_since", c.changed_since}});
    }
    // `skipped` covers the store's whole life, not just this turn, since names are only ever
    // appended to that list.
    return Json{{"files", std::move(files)}, {"skipped", store.large_files()}};
}

struct Sides {
    std::string before;
    std::string after;
    std::string target;  // the snapshot the files go back to
    std::string left;    // the one they leave
};

Result<Sides> sides_of(const Store& store, const std::string& key, TurnDirection direction) {
    // Checked before the key becomes part of a ref name.
    if (!valid_key(key)) return fail("这一轮的快照已不在");
    CORVANE_TRY(std::string before, store.side(key, "before"));
    CORVANE_TRY(std::string after, store.side(key, "after"));
    const bool undo = direction == TurnDirection::Undo;
    // Undo goes from `after` back to `before`; redo goes the other way.
    return Sides{before, after, undo ? before : after, undo ? after : before};
}

}  // namespace

Result<TurnDirection> turn_direction(const std::string& name) {
    if (name == "undo") return TurnDirection::Undo;
    if (name == "redo") return TurnDirection::Redo;
    return fail("direction must be \"undo\" or \"redo\"");
}

Result<Json> turn_snapshot(HostContext& ctx, const std::string& path) {
    auto tree = Store(ctx, path).snapshot();
    if (!tree) return fail(kPrefix + tree.error());
    return Json{{"tree", *tree}};
}

Result<Json> turn_record(HostContext& ctx, const std::string& path, const std::string& key, const std::string& before,
                         const std::string& after) {
    if (!valid_key(key)) return fail(std::string(kPrefix) + "无效的标识");
    Store store(ctx, path);
    for (const auto& [side, tree] : {std::pair{"before", &before}, std::pair{"after", &after}}) {
        // The refs let later calls find the trees by key, even after a restart; recording a key
        // again moves them.
        auto saved = store.git({"update-ref", store.ref(key, side), *tree});
        if (!saved) return fail(kPrefix + saved.error());
    }
    return Json(nullptr);
}

// Leaves the workspace's files alone but does update the store, because changes_of takes a
// snapshot.
Result<Json> turn_changes(HostContext& ctx, const std::string& path, const std::string& key, TurnDirection direction) {
    Store store(ctx, path);
    auto sides = sides_of(store, key, direction);
    if (!sides) return fail(kUndoPrefix + sides.error());
    auto changes = changes_of(store, sides->before, sides->after, sides->left);
    if (!changes) return fail(kUndoPrefix + changes.error());
    return changes_json(*changes, store);
}

Result<Json> turn_apply(HostContext& ctx, const std::string& path, const std::string& key, TurnDirection direction) {
    Store store(ctx, path);
    auto sides = sides_of(store, key, direction);
    if (!sides) return fail(kUndoPrefix + sides.error());
    // Has to finish before the loop touches a file, since changed_since must describe the work
    // tree as it was found.
    auto changes = changes_of(store, sides->before, sides->after, sides->left);
    if (!changes) return fail(kUndoPrefix + changes.error());
    const bool undo = direction == TurnDirection::Undo;
    for (const auto& c : *changes) {
        const fs::path file = utf8_path(path) / utf8_path(c.path);
        std::error_code error;
        // Looks at the link itself, so a dangling link still counts as present.
        const bool exists = fs::exists(fs::symlink_status(file, error));
        // Edits made after the turn would be lost in the checkout below, so that version goes to
        // the trash first. If this fails, the file is not overwritten.
        if (c.changed_since && exists) {
            auto trashed = platform::move_to_trash(file.string());
            if (!trashed) return fail("无法移到回收站：" + trashed.error());
        }
        // A file the turn made is gone before it (undo); one it deleted is gone after it (redo).
        const bool absent_in_target = (undo && c.status == "added") || (!undo && c.status == "deleted");
        if (absent_in_target) {
            // A file that moved on is already in the trash or was not there, so only an untouched
            // one is deleted outright.
            if (!c.changed_since) fs::remove(file, error);
            continue;
        }
        // Writes the target's version to the work tree and to the store's index.
        auto restored = store.git({"checkout", sides->target, "--", ":(literal)" + c.path});
        if (!restored) return fail(kUndoPrefix + restored.error());
    }
    // The list as found before the files were moved, so changed_since still marks those that had
    // later edits.
    return changes_json(*changes, store);
}

}  // namespace corvane::workspace
