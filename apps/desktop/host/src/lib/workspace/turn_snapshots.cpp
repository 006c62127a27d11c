#include "lib/workspace/turn_snapshots.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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

// `path` lies inside the folder `folder` (both relative to the workspace).
bool under(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Ignored files named per snapshot, at most: enough for the dialog, small enough for a message.
constexpr std::size_t kIgnoredNamed = 500;

// Ignored files up to this size are known by their content, so undo can tell one the turn only
// renamed (`mv .env env.backup`) and move it back.
constexpr std::uintmax_t kIgnoredHashLimit = 256 * 1024;

// What a snapshot holds beside its tree: the git directories and ignored files it left out.
struct Record {
    std::vector<std::string> repos;     // folders holding a ".git" ("" for the workspace itself)
    std::vector<std::string> git_dirs;  // git directories lying about as plain folders
    std::vector<std::string> ignored;   // ignored files, and folders ("name/") ignored whole
    std::map<std::string, std::string> ignored_blobs;  // small ignored files: their blob ids

    // Where each git directory is: ".git" of each repository, and the loose ones.
    std::vector<std::string> git_dir_paths() const {
        std::vector<std::string> paths;
        for (const auto& r : repos) paths.push_back(r.empty() ? ".git" : r + "/.git");
        paths.insert(paths.end(), git_dirs.begin(), git_dirs.end());
        return paths;
    }

    Json to_json() const {
        return {{"repos", repos}, {"git_dirs", git_dirs}, {"ignored", ignored}, {"ignored_blobs", ignored_blobs}};
    }

    static Record from_json(const Json& json) {
        Record record;
        if (!json.is_object()) return record;
        const auto list = [&](const char* key, std::vector<std::string>& into) {
            auto found = json.find(key);
            if (found == json.end() || !found->is_array()) return;
            for (const auto& item : *found) {
                if (item.is_string()) into.push_back(item.get<std::string>());
            }
        };
        list("repos", record.repos);
        list("git_dirs", record.git_dirs);
        list("ignored", record.ignored);
        auto blobs = json.find("ignored_blobs");
        if (blobs != json.end() && blobs->is_object()) {
            for (const auto& [path, id] : blobs->items()) {
                if (id.is_string()) record.ignored_blobs[path] = id.get<std::string>();
            }
        }
        return record;
    }
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The lines of one of the store's lists, each once.
std::vector<std::string> listed(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        if (seen.insert(line).second) lines.push_back(line);
    }
    return lines;
}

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

    // Everything of one folder level into the index of `git_dir`, with the folder (the workspace,
    // or a repository inside it at `prefix`) as the work tree; its tree id. Repositories inside
    // it are taken as plain files, each through an index of its own, as git would otherwise
    // stop at them (a repository without a commit stops `add` altogether). Git directories lying
    // about as plain folders (a moved ".git") stay out, as ".git" does, and so does every
    // untracked file over the limit.
    Result<std::string> add_level(const std::string& prefix, const std::string& git_dir, Record& record) const {
        const std::string work_tree = (utf8_path(workspace_) / utf8_path(prefix)).string();
        const auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--git-dir=" + git_dir, "--work-tree=" + work_tree});
            return run_git(workspace_, args);
        };
        CORVANE_TRY(const std::string listed, run({"ls-files", "-z", "--others", "--exclude-standard"}));
        const auto others = split_nul(listed);
        std::vector<std::string> nested;
        std::vector<std::string> git_dirs;
        for (const auto& entry : others) {
            std::error_code error;
            if (!entry.empty() && entry.back() == '/') {
                const std::string name = entry.substr(0, entry.size() - 1);
                if (fs::exists(utf8_path(work_tree) / utf8_path(name) / ".git", error)) nested.push_back(name);
                continue;
            }
            const auto slash = entry.rfind('/');
            if (slash == std::string::npos || entry.compare(slash + 1, std::string::npos, "HEAD") != 0) continue;
            const std::string folder = entry.substr(0, slash);
            if (fs::is_directory(utf8_path(work_tree) / utf8_path(folder) / "objects", error)) git_dirs.push_back(folder);
        }
        // Only the outermost: a git directory holds others (its modules).
        std::erase_if(git_dirs, [&](const std::string& d) {
            return std::any_of(git_dirs.begin(), git_dirs.end(), [&](const std::string& o) { return under(d, o); });
        });
        std::vector<std::string> large;
        for (const auto& entry : others) {
            if (entry.empty() || entry.back() == '/') continue;
            if (std::any_of(git_dirs.begin(), git_dirs.end(), [&](const std::string& d) { return under(entry, d); }))
                continue;
            std::error_code error;
            const auto size = fs::file_size(utf8_path(work_tree) / utf8_path(entry), error);
            if (!error && size > kSnapshotFileLimit) large.push_back(entry);
        }
        note_large(prefix, large);
        note_repos(prefix, nested);
        for (const auto& d : git_dirs) record.git_dirs.push_back(prefix + d);
        CORVANE_TRY(const std::string ignored,
                    run({"ls-files", "-z", "--others", "--ignored", "--exclude-standard", "--directory"}));
        std::vector<std::string> small;
        for (const auto& entry : split_nul(ignored)) {
            if (entry.empty()) continue;
            // An ignored folder may be a git directory too (".git*" ignored): the dialog says where one went.
            std::error_code error;
            if (entry.back() == '/' && fs::is_directory(utf8_path(work_tree) / utf8_path(entry) / "objects", error) &&
                fs::exists(utf8_path(work_tree) / utf8_path(entry) / "HEAD", error)) {
                record.git_dirs.push_back(prefix + entry.substr(0, entry.size() - 1));
            } else if (record.ignored.size() < kIgnoredNamed) {
                record.ignored.push_back(prefix + entry);
                // Regular files only: reading a FIFO or a link's target is not ours to do.
                const auto status = fs::symlink_status(utf8_path(work_tree) / utf8_path(entry), error);
                if (fs::is_regular_file(status) &&
                    fs::file_size(utf8_path(work_tree) / utf8_path(entry), error) <= kIgnoredHashLimit) {
                    small.push_back(prefix + entry);
                }
            }
        }
        CORVANE_TRY_VOID(hash_ignored(small, record));

        std::vector<std::string> add = {"add", "-A", "--ignore-errors", "--", "."};
        for (const auto* left_out : {&nested, &git_dirs, &large}) {
            for (const auto& path : *left_out) add.push_back(":(exclude,literal)" + path);
        }
        CORVANE_TRY_VOID(run(add));
        for (const auto& name : nested) {
            const std::string inner = prefix + name + "/";
            CORVANE_TRY(const std::string inner_dir, level_dir(inner));
            CORVANE_TRY(const std::string tree, add_level(inner, inner_dir, record));
            auto held = run({"write-tree", "--prefix=" + name + "/"});
            if (held && trim_whitespace(*held) == tree) continue;
            CORVANE_TRY_VOID(run({"rm", "--cached", "-r", "-f", "-q", "--ignore-unmatch", "--", ":(literal)" + name}));
            CORVANE_TRY_VOID(run({"read-tree", "--prefix=" + name + "/", tree}));
        }
        CORVANE_TRY(const std::string tree, run({"write-tree"}));
        return std::string(trim_whitespace(tree));
    }

    Result<void> hash_ignored(const std::vector<std::string>& files, Record& record) const {
        constexpr std::size_t kBatch = 64;
        for (std::size_t start = 0; start < files.size(); start += kBatch) {
            std::vector<std::string> args = {"hash-object", "--no-filters", "--"};
            const auto end = std::min(files.size(), start + kBatch);
            args.insert(args.end(), files.begin() + static_cast<std::ptrdiff_t>(start),
                        files.begin() + static_cast<std::ptrdiff_t>(end));
            // A file gone meanwhile fails the batch; those files are then just not known.
            auto ids = git(args);
            if (!ids) continue;
            std::string_view rest(*ids);
            for (auto i = start; i < end && !rest.empty(); ++i) {
                const auto line_end = rest.find('\n');
                record.ignored_blobs[files[i]] = std::string(rest.substr(0, line_end));
                rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
            }
        }
        return {};
    }

    // The git directory of a repository inside the workspace: a linked work tree of the store,
    // sharing its objects, with an index of its own.
    Result<std::string> level_dir(const std::string& prefix) const {
        const fs::path dir = utf8_path(dir_) / "worktrees" / store_name(prefix);
        std::error_code error;
        if (fs::exists(dir / "HEAD", error)) return dir.string();
        fs::create_directories(dir, error);
        if (error) return fail(error.message());
        std::ofstream(dir / "commondir") << "../..\n";
        std::ofstream(dir / "HEAD") << "ref: refs/heads/snapshots\n";
        return dir.string();
    }

    // Repositories inside the workspace, once seen: git lists one only while none of its files
    // are in the index, which they are after its first snapshot.
    void note_repos(const std::string& prefix, const std::vector<std::string>& found) const {
        if (found.empty()) return;
        const auto known = listed(utf8_path(dir_) / "repos");
        std::ofstream out(utf8_path(dir_) / "repos", std::ios::app);
        for (const auto& name : found) {
            if (!contains(known, prefix + name)) out << prefix << name << "\n";
        }
    }

    // The repositories inside the workspace that hold a ".git" now.
    std::vector<std::string> repos() const {
        std::vector<std::string> held;
        for (const auto& repo : listed(utf8_path(dir_) / "repos")) {
            std::error_code error;
            if (fs::exists(utf8_path(workspace_) / utf8_path(repo) / ".git", error)) held.push_back(repo);
        }
        return held;
    }

    void note_large(const std::string& prefix, const std::vector<std::string>& found) const {
        if (found.empty()) return;
        const auto known = large_files();
        std::ofstream out(utf8_path(dir_) / "large", std::ios::app);
        for (const auto& file : found) {
            if (!contains(known, prefix + file)) out << prefix << file << "\n";
        }
    }

    std::vector<std::string> large_files() const { return listed(utf8_path(dir_) / "large"); }

    // Stores made before repositories inside the workspace were taken as files hold them as
    // links to their commits: those go, so the next snapshot takes their files.
    Result<void> drop_repository_links() const {
        const fs::path marker = utf8_path(dir_) / "nested-as-files";
        std::error_code error;
        if (fs::exists(marker, error)) return {};
        CORVANE_TRY(const std::string staged, git({"ls-files", "-z", "--stage"}));
        for (const auto& entry : split_nul(staged)) {
            const auto tab = entry.find('\t');
            if (entry.rfind("160000 ", 0) != 0 || tab == std::string::npos) continue;
            CORVANE_TRY_VOID(git({"update-index", "--force-remove", "--", entry.substr(tab + 1)}));
        }
        std::ofstream(marker) << "1\n";
        return {};
    }

    // A commit of the workspace's tree whose message records what the tree cannot hold.
    Result<std::string> snapshot() const {
        CORVANE_TRY_VOID(open());
        CORVANE_TRY_VOID(drop_repository_links());
        Record record;
        std::error_code error;
        if (fs::exists(utf8_path(workspace_) / ".git", error)) record.repos.push_back("");
        CORVANE_TRY(const std::string tree, add_level("", dir_, record));
        const auto inside = repos();
        record.repos.insert(record.repos.end(), inside.begin(), inside.end());
        // The message goes through a file: a long list of ignored files would not fit a command line.
        char name[32];
        std::snprintf(name, sizeof name, "record-%08x", static_cast<unsigned>(std::random_device{}()));
        const fs::path message = utf8_path(dir_) / name;
        std::ofstream(message, std::ios::binary) << record.to_json().dump();
        auto commit = git({"-c", "user.name=Corvane", "-c", "user.email=snapshots@corvane.invalid", "commit-tree",
                           "--no-gpg-sign", "-F", message.string(), tree});
        fs::remove(message, error);
        if (!commit) return std::move(commit).take_error();
        return std::string(trim_whitespace(*commit));
    }

    // What a snapshot recorded beside its files; nothing for one taken before records were kept.
    Record record_of(const std::string& id) const {
        auto text = git({"cat-file", "commit", id});
        if (!text) return {};
        const auto body = text->find("\n\n");
        if (body == std::string::npos) return {};
        return Record::from_json(Json::parse(text->substr(body + 2), nullptr, false));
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

struct Sides {
    std::string before;
    std::string after;
    std::string target;  // the snapshot the files go back to
    std::string left;    // the one they leave
    TurnDirection direction = TurnDirection::Undo;

    // A file the turn made is gone before it (undo); one it deleted is gone after it (redo).
    bool takes_away(const FileChange& c) const {
        return direction == TurnDirection::Undo ? c.status == "added" : c.status == "deleted";
    }
};

struct GitDirGone {
    std::string path;
    std::string moved_to;  // "" when no git directory turned up elsewhere
};

// What putting the files back does, and what it cannot: git directories moved or removed (never
// in a snapshot), repositories that came with the turn (left in place), ignored files gone.
struct MoveBack {
    std::string from;  // the file the turn made
    std::string to;    // the ignored file it took away, with the same content
};

struct Plan {
    std::vector<FileChange> changes;
    std::vector<MoveBack> moves_back;
    std::vector<GitDirGone> git_dirs;
    std::vector<std::string> kept;
    std::vector<std::string> ignored_gone;
};

std::string parent_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool present(const std::string& workspace, const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(utf8_path(workspace) / utf8_path(path), error));
}

// The files between the turn's two snapshots, and which of them moved on from `left` (the side
// being left) in the work tree now.
Result<Plan> plan_of(const Store& store, const std::string& workspace, const Sides& sides) {
    // Links to a repository's commit, which stores made before such repositories were taken as
    // files hold, are no file of the turn's.
    CORVANE_TRY(const std::string status, store.git({"diff", "--no-renames", "--ignore-submodules=all", "--name-status",
                                                     "-z", sides.before, sides.after}));
    Plan plan;
    auto& changes = plan.changes;
    std::map<std::string, std::size_t> by_path;
    const auto fields = split_nul(status);
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        const char code = fields[i].empty() ? 'M' : fields[i][0];
        by_path[fields[i + 1]] = changes.size();
        changes.push_back({fields[i + 1], code == 'A' ? "added" : code == 'D' ? "deleted" : "modified"});
    }
    CORVANE_TRY(const std::string now, store.snapshot());
    const Record target = store.record_of(sides.target);
    const Record current = store.record_of(now);

    // Git directories of the side gone back to that are no longer there, and where one went.
    const auto had = target.git_dir_paths();
    const auto has = current.git_dir_paths();
    std::vector<std::string> arrived;
    for (const auto& p : has) {
        if (!contains(had, p)) arrived.push_back(p);
    }
    for (const auto& p : had) {
        if (contains(has, p) || present(workspace, p)) continue;
        auto to = std::find_if(arrived.begin(), arrived.end(),
                               [&](const std::string& a) { return parent_of(a) == parent_of(p); });
        if (to == arrived.end()) to = arrived.begin();
        GitDirGone gone{p, ""};
        if (to != arrived.end()) {
            gone.moved_to = *to;
            arrived.erase(to);
        }
        plan.git_dirs.push_back(gone);
    }
    // Ignored files the turn took away (not those gone since).
    const Record left = store.record_of(sides.left);
    for (const auto& p : target.ignored) {
        const std::string name = !p.empty() && p.back() == '/' ? p.substr(0, p.size() - 1) : p;
        if (!contains(left.ignored, p) && !present(workspace, name)) plan.ignored_gone.push_back(p);
    }

    if (changes.empty()) return plan;
    CORVANE_TRY(const std::string counts,
                store.git({"diff", "--no-renames", "--ignore-submodules=all", "--numstat", "-z", sides.before, sides.after}));
    for (const auto& record : split_nul(counts)) {
        // "added\tremoved\tpath"; "-" for a binary file.
        const auto tab1 = record.find('\t');
        const auto tab2 = record.find('\t', tab1 == std::string::npos ? tab1 : tab1 + 1);
        if (tab2 == std::string::npos) continue;
        auto found = by_path.find(record.substr(tab2 + 1));
        if (found == by_path.end()) continue;
        changes[found->second].added = count_field(record.substr(0, tab1));
        changes[found->second].removed = count_field(record.substr(tab1 + 1, tab2 - tab1 - 1));
    }
    std::vector<std::string> args = {"diff", "--no-renames", "--ignore-submodules=all", "--name-only", "-z",
                                     sides.left, now, "--"};
    for (const auto& c : changes) args.push_back(":(literal)" + c.path);
    CORVANE_TRY(const std::string moved, store.git(args));
    for (const auto& path : split_nul(moved)) {
        auto found = by_path.find(path);
        if (found != by_path.end()) changes[found->second].changed_since = true;
    }

    // A file the turn made with the content of an ignored file it took away was that file,
    // renamed: it goes back to its name instead of to the trash.
    for (const auto& c : changes) {
        if (!sides.takes_away(c) || c.changed_since || plan.ignored_gone.empty()) continue;
        auto id = store.git({"rev-parse", "--verify", "-q", sides.left + ":" + c.path});
        if (!id) continue;
        const std::string blob(trim_whitespace(*id));
        auto gone = std::find_if(plan.ignored_gone.begin(), plan.ignored_gone.end(), [&](const std::string& p) {
            auto known = target.ignored_blobs.find(p);
            return known != target.ignored_blobs.end() && known->second == blob;
        });
        if (gone == plan.ignored_gone.end()) continue;
        plan.moves_back.push_back({c.path, *gone});
        plan.ignored_gone.erase(gone);
    }

    // A repository that came with the turn (a clone, a moved one) stays whole: its files are
    // not taken away from beside its history.
    std::erase_if(changes, [&](const FileChange& c) {
        if (!sides.takes_away(c)) return false;
        for (const auto& repo : current.repos) {
            if (repo.empty() || contains(target.repos, repo) || !under(c.path, repo)) continue;
            if (!contains(plan.kept, repo)) plan.kept.push_back(repo);
            return true;
        }
        return false;
    });
    return plan;
}

Json plan_json(const Plan& plan, const Store& store) {
    Json files = Json::array();
    for (const auto& c : plan.changes) {
        files.push_back({{"path", c.path},
                         {"status", c.status},
                         {"added", c.added},
                         {"removed", c.removed},
                         {"changed_since", c.changed_since}});
    }
    Json moves = Json::array();
    for (const auto& m : plan.moves_back) moves.push_back({{"from", m.from}, {"to", m.to}});
    Json git_dirs = Json::array();
    for (const auto& g : plan.git_dirs) git_dirs.push_back({{"path", g.path}, {"moved_to", g.moved_to}});
    return Json{{"files", std::move(files)},
                {"skipped", store.large_files()},
                {"git_dirs", std::move(git_dirs)},
                {"kept", plan.kept},
                {"ignored_gone", plan.ignored_gone},
                {"moved_back", std::move(moves)}};
}

Result<Sides> sides_of(const Store& store, const std::string& key, TurnDirection direction) {
    if (!valid_key(key)) return fail("这一轮的快照已不在");
    CORVANE_TRY(std::string before, store.side(key, "before"));
    CORVANE_TRY(std::string after, store.side(key, "after"));
    const bool undo = direction == TurnDirection::Undo;
    return Sides{before, after, undo ? before : after, undo ? after : before, direction};
}

Result<void> trash(const fs::path& file) {
    auto trashed = platform::move_to_trash(file.string());
    if (!trashed) return fail("无法移到回收站：" + trashed.error());
    return {};
}

// Every folder on the way to `relative` that exists is a real folder, no link or file: the path
// names a file in the workspace, not one a link points to.
bool within(const std::string& workspace, const std::string& relative) {
    fs::path at = utf8_path(workspace);
    const fs::path rel = utf8_path(relative);
    for (auto part = rel.begin(); part != rel.end() && std::next(part) != rel.end(); ++part) {
        at /= *part;
        std::error_code error;
        const auto status = fs::symlink_status(at, error);
        if (!fs::exists(status)) return true;
        if (!fs::is_directory(status)) return false;
    }
    return true;
}

// Renames a file back to the ignored name it had; false when it cannot (then it goes to the trash).
bool move_back(const std::string& workspace, const MoveBack& move) {
    if (!within(workspace, move.from) || !within(workspace, move.to) || present(workspace, move.to)) return false;
    const fs::path to = utf8_path(workspace) / utf8_path(move.to);
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    fs::rename(utf8_path(workspace) / utf8_path(move.from), to, error);
    return !error;
}

// Checking a file out removes whatever stands in its way, folders and all: a file or link where
// one of its folders goes, a folder where it goes. Those go to the trash first.
Result<void> clear_way(const std::string& workspace, const std::string& relative) {
    const fs::path root = utf8_path(workspace);
    fs::path at = root;
    const fs::path rel = utf8_path(relative);
    for (auto part = rel.begin(); part != rel.end(); ++part) {
        at /= *part;
        std::error_code error;
        const auto status = fs::symlink_status(at, error);
        if (!fs::exists(status)) return {};
        const bool last = std::next(part) == rel.end();
        if (last ? fs::is_directory(status) : !fs::is_directory(status)) return trash(at);
    }
    return {};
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

Result<Json> turn_changes(HostContext& ctx, const std::string& path, const std::string& key, TurnDirection direction) {
    Store store(ctx, path);
    auto sides = sides_of(store, key, direction);
    if (!sides) return fail(kUndoPrefix + sides.error());
    auto plan = plan_of(store, path, *sides);
    if (!plan) return fail(kUndoPrefix + plan.error());
    return plan_json(*plan, store);
}

// Nothing is deleted: what the files' way back takes away goes to the trash.
Result<Json> turn_apply(HostContext& ctx, const std::string& path, const std::string& key, TurnDirection direction,
                        const std::vector<std::string>& keep) {
    Store store(ctx, path);
    auto sides = sides_of(store, key, direction);
    if (!sides) return fail(kUndoPrefix + sides.error());
    auto plan = plan_of(store, path, *sides);
    if (!plan) return fail(kUndoPrefix + plan.error());
    for (const auto& c : plan->changes) {
        if (std::find(keep.begin(), keep.end(), c.path) != keep.end()) continue;
        const fs::path file = utf8_path(path) / utf8_path(c.path);
        const bool away = sides->takes_away(c);
        auto move = std::find_if(plan->moves_back.begin(), plan->moves_back.end(),
                                 [&](const MoveBack& m) { return m.from == c.path; });
        if (away && move != plan->moves_back.end() && move_back(path, *move)) continue;
        // Behind a link or a file the path is not in the workspace: nothing there is ours to take.
        // What stands in the way goes to the trash before a checkout.
        const bool ours = within(path, c.path);
        if (ours && (c.changed_since || away) && present(path, c.path)) CORVANE_TRY_VOID(trash(file));
        if (away) continue;
        CORVANE_TRY_VOID(clear_way(path, c.path));
        auto restored = store.git({"checkout", sides->target, "--", ":(literal)" + c.path});
        if (!restored) return fail(kUndoPrefix + restored.error());
    }
    return plan_json(*plan, store);
}

}  // namespace corvane::workspace
