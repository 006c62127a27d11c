/*
 * Works out which hooks git would run for a repository, digests the folder that holds them, and
 * keeps in hook-trust.json the digest the user allowed for each repository. repository_hooks is
 * the shared step: it resolves the folder, walks it and fills in names, digest and key.
 * workspace_hooks reports that along with the stored leave, while workspace_hooks_allow computes
 * it afresh and saves the leave only if the caller's digest still matches. hooks_allowed compares
 * stored and current digest, so a changed digest withdraws the leave without the trust file being
 * touched.
 */
#include "lib/workspace/hooks.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "lib/core/file_path.hpp"
#include "lib/core/hex.hpp"
#include "lib/core/json_parse.hpp"
#include "lib/workspace/file_reading.hpp"
#include "lib/workspace/repository_search.hpp"
#include "lib/workspace/text_rules.hpp"

namespace corvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChanged = "仓库的钩子已更改，请重新确认";
// A hooks folder is small; one that is not is not read whole.
constexpr std::size_t kMaxFiles = 500;
// This limit holds for each file, not for the folder as a whole.
constexpr std::uintmax_t kMaxBytes = 4 * 1024 * 1024;

// The git directory its worktrees share: one leave for the repository, whichever worktree asks.
fs::path common_dir(const PinnedRepository& repository) {
    auto common = try_git(repository, {"rev-parse", "--git-common-dir"});
    std::string dir = common && common->code == 0 ? std::string(trim_whitespace(common->out)) : repository.git_dir;
    fs::path p = utf8_path(dir);
    // Git may answer relative to the folder it ran in: "../.git" from /w/sub becomes /w/.git once
    // normalised.
    if (!p.is_absolute()) p = utf8_path(repository.folder) / p;
    return p.lexically_normal();
}

// The folder git takes hooks from: core.hooksPath from the files (the runner's own setting,
// given on the command line, is not the repository's), else the common git directory's "hooks".
std::string hooks_folder(const PinnedRepository& repository) {
    // Each line is the scope, a tab and the value, with later lines overriding earlier ones. The
    // runner's own "/dev/null" is listed too, under the scope "command", and has to be dropped or
    // it would win every time.
    auto listed = try_git(repository, {"config", "--show-scope", "--get-all", "core.hooksPath"});
    std::string chosen;
    if (listed && listed->code == 0) {
        std::istringstream lines(listed->out);
        for (std::string line; std::getline(lines, line);) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos && line.substr(0, tab) != "command") chosen = line.substr(tab + 1);
        }
    }
    if (!chosen.empty()) {
        // Git prints the value as written, so the home folder is filled in here: with
        // HOME=/home/u, "~/hooks" becomes /home/u/hooks.
        if (chosen.starts_with("~/")) {
            if (const char* home = std::getenv("HOME")) chosen = std::string(home) + chosen.substr(1);
        }
        const fs::path p = utf8_path(chosen);
        return (p.is_absolute() ? p : utf8_path(repository.work_tree) / p).lexically_normal().string();
    }
    return (common_dir(repository) / "hooks").string();
}

std::string trust_file(const HostContext& ctx) {
    return (utf8_path(ctx.folders.app_data) / "hook-trust.json").string();
}

// Text that does not give a JSON object counts as no leave for any repository.
Json read_trust(const HostContext& ctx) {
    std::ifstream in(utf8_path(trust_file(ctx)), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = parse_json(text.str());
    return parsed.value.is_object() ? parsed.value : Json::object();
}

}  // namespace

RepositoryHooks repository_hooks(const PinnedRepository& repository) {
    RepositoryHooks out;
    out.folder = hooks_folder(repository);
    std::error_code ec;
    const fs::path common = common_dir(repository);
    // Links in the path are resolved, so a repository reached by two paths has one key; if that
    // fails, the unresolved path serves.
    out.key = fs::weakly_canonical(common, ec).string();
    if (ec) out.key = common.string();
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t seen = 0;
    bool truncated = false;
    // A missing folder sets `ec`, the loop is passed over, and the result has neither names nor
    // digest.
    for (auto it = fs::recursive_directory_iterator(utf8_path(out.folder), ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (++seen > kMaxFiles) {
            truncated = true;
            break;
        }
        const auto status = it->symlink_status(ec);
        if (ec) break;
        const std::string relative = it->path().lexically_relative(utf8_path(out.folder)).generic_string();
        if (fs::is_symlink(status)) {
            files.emplace_back(relative, "link:" + fs::read_symlink(it->path(), ec).string());
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        auto content = read_file_head(it->path().string(), kMaxBytes);
        // The walk goes into subfolders, so an edited helper script below the hooks folder changes
        // the digest too.
        files.emplace_back(relative, !content ? "unreadable" : content->truncated ? content->bytes + "…" : content->bytes);
        const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
        // This filter decides only what is listed as a hook: a file directly in the folder,
        // executable by its owner and not a sample. The others are already in `files` and count
        // towards the digest.
        if (it.depth() == 0 && executable && !relative.ends_with(".sample")) out.names.push_back(relative);
    }
    std::sort(out.names.begin(), out.names.end());
    if (out.names.empty()) return out;
    // Directory order is unspecified; unsorted, the same folder could give two digests.
    std::sort(files.begin(), files.end());
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    // The length in front keeps neighbouring texts apart: "ab" and "c" feed "2:ab1:c", while "a"
    // and "bc" feed "1:a2:bc".
    auto feed = [&state](const std::string& text) {
        const std::string length = std::to_string(text.size()) + ":";
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(length.data()), length.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    // The folder's path is digested as well, so moving core.hooksPath to an identical copy asks
    // again.
    feed(out.folder);
    for (const auto& [name, content] : files) {
        feed(name);
        feed(content);
    }
    if (truncated) feed("truncated");
    std::array<std::uint8_t, crypto_generichash_BYTES> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    out.digest = to_hex(hash);
    return out;
}

bool hooks_allowed(const HostContext& ctx, const RepositoryHooks& hooks) {
    // An unknown repository reads as "" below, which would equal an empty digest and pass as
    // allowed.
    if (hooks.digest.empty()) return false;
    const Json trust = read_trust(ctx);
    return trust.value(hooks.key, "") == hooks.digest;
}

Result<Json> workspace_hooks(HostContext& ctx, const std::string& path) {
    auto found = find_repository(path);
    if (!found) return fail(found.error());
    // Having no repository is an ordinary answer here, whereas workspace_hooks_allow fails on it.
    if (!*found) return Json{{"hooks", Json::array()}, {"digest", ""}, {"allowed", false}};
    const auto hooks = repository_hooks(**found);
    return Json{{"hooks", hooks.names}, {"digest", hooks.digest}, {"allowed", hooks_allowed(ctx, hooks)}};
}

Result<Json> workspace_hooks_allow(HostContext& ctx, const std::string& path, const std::string& digest) {
    auto found = find_repository(path);
    if (!found) return fail(found.error());
    if (!*found) return fail("工作区不是 git 仓库");
    const auto hooks = repository_hooks(**found);
    // The hooks are read again because they may have changed since the user saw them; the empty
    // check stops a caller's "" from matching a repository without hooks.
    if (hooks.digest.empty() || hooks.digest != digest) return fail(kChanged);
    // The file is read back first so that the leaves of other repositories survive; this one's
    // earlier digest is replaced.
    Json trust = read_trust(ctx);
    trust[hooks.key] = digest;
    std::error_code ec;
    fs::create_directories(utf8_path(ctx.folders.app_data), ec);
    const std::string file = trust_file(ctx);
    const std::string temporary = file + ".tmp";
    {
        // The block closes the stream, writing out its buffer, before the rename puts the new file
        // in place of the old one.
        std::ofstream out(utf8_path(temporary), std::ios::binary | std::ios::trunc);
        out << trust.dump(2) << "\n";
        if (!out) return fail("无法保存钩子的许可");
    }
    fs::rename(utf8_path(temporary), utf8_path(file), ec);
    if (ec) return fail("无法保存钩子的许可：" + ec.message());
    return Json{{"hooks", hooks.names}, {"digest", hooks.digest}, {"allowed", true}};
}

}  // namespace corvane::workspace
