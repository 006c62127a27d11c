/*
 * Collects the engine configuration files of a workspace and the folders above it, then turns them
 * into lists a user can be shown and one digest. A Reader gathers the entries first, bounded in
 * number and in file size. They are sorted by path, and the parsing, the classification by folder
 * and the hashing then work on those same entries in memory, so the lists and the digest come from
 * one reading of the disk. The sort has to come before the hashing, because the digest depends on
 * the order of the entries.
 */
#include "lib/engine/workspace_engine_config.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/core/hex.hpp"
#include "lib/core/json_parse.hpp"
#include "lib/sandbox/sandbox_policy.hpp"

namespace corvane::engine {
namespace {

namespace fs = std::filesystem;

// Top-level members that read_members handles itself, and $schema. A name missing here is reported
// under other_settings, so a member that gains its own handling belongs in this set too or it
// shows up twice.
const std::set<std::string> kListedMembers = {"$schema", "agent", "command", "mcp", "mode", "permission", "plugin"};

// What content holds depends on kind: the bytes of a file, the target of a link, or the size and
// write time of a large file.
struct Entry {
    std::string path;  // absolute
    std::string kind;  // "file", "link", "large", "other"
    std::string content;
};

class Reader {
public:
    explicit Reader(std::string home) : home_(std::move(home)) {}

    void add(const fs::path& path) {
        // The limit is tested before adding, so with 2000 entries held the next one is dropped and
        // only sets the flag, which digest_of then feeds into the hash.
        if (entries_.size() >= kMaxConfigFiles) {
            truncated_ = true;
            return;
        }
        std::error_code error;
        // symlink_status does not follow links, so a link is recorded as a link even when its
        // target is a regular file.
        const auto status = fs::symlink_status(path, error);
        if (error) return;
        Entry entry{path.string(), "other", ""};
        if (status.type() == fs::file_type::symlink) {
            // The engine follows it; its target is what the user is shown and what must not change.
            entry.kind = "link";
            entry.content = fs::read_symlink(path, error).string();
        } else if (status.type() == fs::file_type::regular) {
            const auto size = fs::file_size(path, error);
            // A file of exactly 1,048,576 bytes is still read whole; one byte more makes it large.
            if (!error && size <= kMaxConfigFileBytes) {
                entry.kind = "file";
                std::ifstream in(path, std::ios::binary);
                entry.content.assign(std::istreambuf_iterator<char>(in), {});
            } else {
                // Size and write time stand in for the bytes, so the digest moves when either
                // changes without the file being loaded.
                const auto written = fs::last_write_time(path, error).time_since_epoch().count();
                entry.kind = "large";
                entry.content = std::to_string(size) + ":" + std::to_string(written);
            }
        }
        entries_.push_back(std::move(entry));
    }

    // Every entry below an .opencode folder, links not followed, the engine's own installs left out.
    void add_tree(const fs::path& folder) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (it->path().filename() == "node_modules") {
                // This holds for the next increment only, so it has to be called before the loop
                // advances.
                it.disable_recursion_pending();
                continue;
            }
            // A separate code, because the loop condition tests `error` and one unreadable status
            // would otherwise end the walk.
            std::error_code type_error;
            // Folders themselves are not entries, so an empty one leaves the digest as it was. A
            // link to a folder is not of this type and is added as a link.
            if (it->symlink_status(type_error).type() == fs::file_type::directory) continue;
            add(it->path());
            if (truncated_) return;
        }
    }

    // Lists the folders from the workspace upwards, nearest first. For /home/u/proj/src with a
    // .git in /home/u/proj the result is src, then proj. The folder is pushed before the test for
    // .git, so the repository's top is included.
    std::vector<fs::path> folders_for(const std::string& workspace) const {
        std::vector<fs::path> folders;
        fs::path folder = utf8_path(sandbox::canonical_folder(workspace));
        while (true) {
            folders.push_back(folder);
            std::error_code error;
            if (fs::exists(fs::symlink_status(folder / ".git", error))) break;
            // The parent of the root is the root itself, so without this test the loop would not
            // end outside a repository.
            if (folder == folder.root_path() || !folder.has_parent_path()) break;
            folder = folder.parent_path();
        }
        return folders;
    }

    // The home folder goes through the same canonical form as the folders from folders_for; a home
    // reached through a link would otherwise not compare equal. With no home known, no folder
    // counts as the user's own.
    bool is_users_own(const fs::path& folder) const {
        return !home_.empty() && folder == utf8_path(sandbox::canonical_folder(home_)) / ".opencode";
    }

    std::vector<Entry>& entries() { return entries_; }
    bool truncated() const { return truncated_; }

private:
    std::string home_;
    std::vector<Entry> entries_;
    bool truncated_ = false;
};

// Joins a command for display: ["npx", "-y", "x"] becomes "npx -y x", and a part that is not a
// string is written as JSON. Parts are not quoted, so the line cannot be split back into its
// arguments. An object or a number in place of the whole command gives an empty line.
std::string command_line(const Json& command) {
    if (command.is_string()) return command.get<std::string>();
    std::string line;
    for (const auto& part : command.is_array() ? command : Json::array()) {
        if (!line.empty()) line += ' ';
        line += part.is_string() ? part.get<std::string>() : part.dump();
    }
    return line;
}

// Keeps the order in which items were first seen, which a set would lose.
void add_unique(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A named object, so that the conditional in read_members yields a reference to existing storage
// and copies nothing.
const Json kNoMembers = Json::object();

// Needs a JSON object, which the caller checks. It runs once per configuration file and appends to
// `out`: plugins, agents and commands are merged across files, while MCP servers and permissions
// are listed again for each file that names them.
void read_members(const Json& config, WorkspaceEngineConfig& out) {
    for (const auto& plugin : config.value("plugin", Json::array())) {
        if (plugin.is_string()) add_unique(out.plugins, plugin.get<std::string>());
    }
    if (const auto mcp = config.find("mcp"); mcp != config.end() && mcp->is_object()) {
        for (const auto& [name, server] : mcp->items()) {
            std::string line;
            if (server.is_object()) {
                // A command wins over a url when a server has both. A server that is not an object
                // is still listed by name.
                line = server.contains("command") ? command_line(server["command"]) : server.value("url", "");
            }
            out.mcp.push_back({name, line});
        }
    }
    if (const auto rules = config.find("permission"); rules != config.end()) {
        // A bare "permission": "allow" covers every tool and is listed as "*: allow".
        if (!rules->is_object()) out.permissions.push_back("*: " + command_line(*rules));
        const Json& tools = rules->is_object() ? *rules : kNoMembers;
        for (const auto& [tool, rule] : tools.items()) {
            if (!rule.is_object()) {
                out.permissions.push_back(tool + ": " + command_line(rule));
                continue;
            }
            for (const auto& [pattern, action] : rule.items()) {
                std::string line = tool;
                line.append(" ").append(pattern).append(": ").append(command_line(action));
                out.permissions.push_back(std::move(line));
            }
        }
    }
    // Names from both members go into one list, so a name found under agent and mode appears once.
    for (const char* member : {"agent", "mode"}) {
        if (const auto agents = config.find(member); agents != config.end() && agents->is_object()) {
            for (const auto& [name, _] : agents->items()) add_unique(out.agents, name);
        }
    }
    if (const auto commands = config.find("command"); commands != config.end() && commands->is_object()) {
        for (const auto& [name, _] : commands->items()) add_unique(out.commands, name);
    }
    for (const auto& [name, _] : config.items()) {
        if (!kListedMembers.contains(name)) add_unique(out.other_settings, name);
    }
}

bool is_config_file(const fs::path& path) {
    return path.filename() == "opencode.json" || path.filename() == "opencode.jsonc";
}

// What a file below .opencode/ is to the engine, by its first folder there.
void read_tree_entry(const fs::path& relative, WorkspaceEngineConfig& out) {
    // Dereferencing begin() needs a non-empty path; the caller passes only paths of two or more
    // parts.
    const std::string top = relative.begin()->string();
    // Only the file's own name counts: agents/team/review.md is listed as "review", and a second
    // review.md elsewhere adds nothing.
    const std::string stem = relative.stem().string();
    const bool markdown = relative.extension() == ".md";
    if (top == "plugin" || top == "plugins" || top == "tool" || top == "tools") {
        // Any file in these folders is listed, whatever its extension, and by its path:
        // plugin/a.js becomes ".opencode/plugin/a.js".
        add_unique(out.plugins, (".opencode" / relative).generic_string());
    } else if ((top == "agent" || top == "agents" || top == "mode" || top == "modes") && markdown) {
        add_unique(out.agents, stem);
    } else if ((top == "command" || top == "commands") && markdown) {
        add_unique(out.commands, stem);
    }
}

// Hashes path, kind and content of each entry in the order given, so the caller must have sorted
// them.
std::string digest_of(const std::vector<Entry>& entries, bool truncated) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    auto feed = [&](const std::string& text) {
        // The length in front keeps neighbouring fields apart: "ab", "c" is hashed as "2:ab1:c"
        // and "a", "bc" as "1:a2:bc", where plain joining would give "abc" for both.
        const std::string length = std::to_string(text.size()) + ":";
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(length.data()), length.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    for (const auto& entry : entries) {
        feed(entry.path);
        feed(entry.kind);
        feed(entry.content);
    }
    if (truncated) feed("truncated");
    std::array<std::uint8_t, crypto_generichash_BYTES> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return to_hex(hash);
}

// Hashes the bytes alone, without the length prefixes of digest_of, so the value can be recomputed
// from the file by itself.
std::string sha256_of(const std::string& content) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> hash{};
    crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(content.data()), content.size());
    return to_hex(hash);
}

}  // namespace

// Works in one pass. Comments become white space instead of vanishing, so the tokens on either
// side do not join, and a trailing comma is overwritten in the output once the closing bracket
// shows it was one.
std::string strip_jsonc(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pending_comma = std::string::npos;  // where a comma was copied, until the next token
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Strings are copied whole, so a // or a comma inside one is left alone. A backslash
            // skips the character after it, which keeps an escaped quote from ending the string.
            const std::size_t start = i++;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            // In an unterminated string `i` can pass the end of the text; the clamp then copies
            // what is left.
            out.append(text.substr(start, std::min(i, text.size() - 1) - start + 1));
            pending_comma = std::string::npos;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The inner loop stops on the newline and the for loop steps over it, so it is written
            // here.
            out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            // Leaves `i` on the closing slash for the for loop to pass. An unclosed comment
            // swallows the rest of the text.
            i = end == std::string_view::npos ? text.size() : end + 1;
            out += ' ';
        } else if ((c == '}' || c == ']') && pending_comma != std::string::npos) {
            // Spaces and comments after the comma do not clear pending_comma, so "[1, 2, ]"
            // becomes "[1, 2  ]".
            out[pending_comma] = ' ';
            pending_comma = std::string::npos;
            out += c;
        } else {
            if (c == ',') {
                pending_comma = out.size();
            } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                pending_comma = std::string::npos;
            }
            out += c;
        }
    }
    return out;
}

WorkspaceEngineConfig read_workspace_engine_config(const std::string& workspace, const std::string& home) {
    Reader reader(home);
    for (const auto& folder : reader.folders_for(workspace)) {
        for (const char* name : {"opencode.jsonc", "opencode.json"}) {
            std::error_code error;
            // Tests the name itself, so a link whose target is missing is recorded too.
            if (fs::exists(fs::symlink_status(folder / name, error))) reader.add(folder / name);
        }
        std::error_code error;
        const fs::path tree = folder / ".opencode";
        // A real folder is walked, while a link in its place is recorded as one entry and not
        // entered. The user's own folder matches neither branch.
        if (fs::symlink_status(tree, error).type() == fs::file_type::directory && !reader.is_users_own(tree)) {
            reader.add_tree(tree);
        } else if (fs::is_symlink(fs::symlink_status(tree, error))) {
            reader.add(tree);
        }
    }
    auto& entries = reader.entries();
    // Directory iteration has no fixed order, so without the sort the same files could give
    // different digests.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    WorkspaceEngineConfig out;
    for (const auto& entry : entries) {
        out.files.push_back(entry.path);
        if (entry.kind == "file") out.fingerprints.emplace_back(entry.path, sha256_of(entry.content));
        // The prefix keeps a link's target from being taken for a hash. Large and other entries
        // get no fingerprint and appear only in the file list and the digest.
        if (entry.kind == "link") out.fingerprints.emplace_back(entry.path, "link:" + entry.content);
        const fs::path path = utf8_path(entry.path);
        const fs::path parent = path.parent_path();
        if (is_config_file(path) && (entry.kind == "file")) {
            const ParsedJson parsed = parse_json(strip_jsonc(entry.content));
            if (parsed.value.is_object()) {
                read_members(parsed.value, out);
            } else {
                out.unreadable.push_back(entry.path);
            }
            // A file directly in .opencode is finished here. One deeper, such as
            // .opencode/tools/opencode.json, goes on and is listed as a plugin as well.
            if (parent.filename() == ".opencode") continue;
        } else if (is_config_file(path)) {
            // A configuration file that is a link or too large was not read, so it is reported
            // instead of being passed over.
            out.unreadable.push_back(entry.path);
        }
        // Below an .opencode folder: what its first folder there makes of it.
        for (fs::path up = parent; up.has_relative_path() && up != up.parent_path(); up = up.parent_path()) {
            if (up.filename() == ".opencode") {
                const fs::path relative = path.lexically_relative(up);
                // .opencode/package.json has one part below the folder and is not classified,
                // though the digest covers it; .opencode/plugin/a.js has two and is.
                if (std::distance(relative.begin(), relative.end()) > 1) read_tree_entry(relative, out);
                break;
            }
        }
    }
    std::sort(out.agents.begin(), out.agents.end());
    std::sort(out.commands.begin(), out.commands.end());
    // Without entries the digest stays empty, so "no configuration" is distinct from the hash of
    // an empty list.
    if (!entries.empty()) out.digest = digest_of(entries, reader.truncated());
    return out;
}

Json to_json(const WorkspaceEngineConfig& config) {
    Json mcp = Json::array();
    for (const auto& server : config.mcp) mcp.push_back({{"command", server.command}, {"name", server.name}});
    return Json{{"agents", config.agents},
                {"commands", config.commands},
                {"digest", config.digest},
                {"files", config.files},
                {"holds", !config.files.empty()},
                {"mcp", mcp},
                {"other_settings", config.other_settings},
                {"permissions", config.permissions},
                {"plugins", config.plugins},
                {"unreadable", config.unreadable}};
}

}  // namespace corvane::engine
