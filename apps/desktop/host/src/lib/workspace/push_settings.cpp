#include "lib/workspace/push_settings.hpp"

#include <optional>
#include <regex>

namespace corvane::workspace {
namespace {

bool from_repository(const ConfigEntry& e) { return e.scope == "local" || e.scope == "worktree"; }
bool from_user(const ConfigEntry& e) { return e.scope == "system" || e.scope == "global"; }

std::optional<std::string> users_value(const std::vector<ConfigEntry>& entries, const std::string& key) {
    std::optional<std::string> value;
    for (const auto& e : entries)
        if (from_user(e) && e.key == key) value = e.value;
    return value;
}

// Single-valued keys naming a program or a file git writes, and what stands in when the user's
// own configuration has no value: no program, or git's default one.
struct Replaced {
    const char* key;
    const char* fallback;
};
constexpr Replaced kReplaced[] = {
    {"core.askpass", ""},  // empty: git asks nobody, and with no terminal the push fails
    {"gpg.program", "gpg"},
    {"gpg.openpgp.program", "gpg"},
    {"gpg.x509.program", "gpgsm"},
    {"gpg.ssh.program", "ssh-keygen"},
    {"gpg.ssh.defaultkeycommand", ""},
    {"push.gpgsign", "false"},
    {"http.savecookies", "false"},
    {"http.cookiefile", ""},
    {"protocol.allow", "user"},
};

// A transport that runs a program of the URL's choosing stays off whatever the repository says.
std::string protocol_default(const std::string& name) {
    if (name == "ext" || name == "fd") return "never";
    if (name == "http" || name == "https" || name == "ssh" || name == "git" || name == "file") return "always";
    return "user";
}

const std::regex kCredentialHelper(R"(credential\.(.+\.)?helper)");
const std::regex kProtocol(R"(protocol\.(.+)\.allow)");
const std::regex kRemoteKey(R"(remote\.(.+)\.(vcs|receivepack))");

}  // namespace

std::vector<ConfigEntry> parse_config_listing(std::string_view listing) {
    std::vector<ConfigEntry> entries;
    auto next = [&listing] {
        const auto end = listing.find('\0');
        std::string_view field = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        return field;
    };
    while (!listing.empty()) {
        const std::string_view scope = next();
        const std::string_view entry = next();
        const auto newline = entry.find('\n');
        entries.push_back({std::string(scope), std::string(entry.substr(0, newline)),
                           newline == std::string_view::npos ? "" : std::string(entry.substr(newline + 1))});
    }
    return entries;
}

Result<PushSettings> push_settings(const std::vector<ConfigEntry>& entries,
                                   const std::function<bool(const char*)>& has_env) {
    PushSettings out;
    auto& config = out.extras.config;
    auto ignore = [&out](const std::string& key) {
        for (const auto& k : out.ignored)
            if (k == key) return false;
        out.ignored.push_back(key);
        return true;
    };
    bool helpers = false;
    for (const auto& e : entries) {
        if (!from_repository(e)) continue;
        std::smatch m;
        if (std::regex_match(e.key, m, kRemoteKey)) {
            if (m[2] == "vcs") return fail("无法推送：仓库的配置让程序 " + e.value + " 处理远程仓库（" + e.key + "），这不会运行");
            ignore(e.key);  // the push names git's own receive-pack
        } else if (std::regex_match(e.key, kCredentialHelper)) {
            helpers = true;
            ignore(e.key);
        } else if (std::regex_match(e.key, m, kProtocol)) {
            if (ignore(e.key)) config.emplace_back(e.key, users_value(entries, e.key).value_or(protocol_default(m[1])));
        } else if (e.key == "core.sshcommand") {
            // The environment's command wins over every file; the user's own is set there.
            if (ignore(e.key) && !has_env("GIT_SSH_COMMAND") && !has_env("GIT_SSH"))
                out.extras.env.emplace_back("GIT_SSH_COMMAND", users_value(entries, e.key).value_or("ssh"));
        } else if (e.key == "core.gitproxy") {
            // Its first match wins, whichever file it is in: only the environment can stop it.
            if (ignore(e.key) && !has_env("GIT_PROXY_COMMAND")) out.extras.env.emplace_back("GIT_PROXY_COMMAND", "");
        } else {
            for (const auto& r : kReplaced) {
                if (e.key == r.key && ignore(e.key)) config.emplace_back(e.key, users_value(entries, e.key).value_or(r.fallback));
            }
        }
    }
    if (helpers) {
        // An empty helper empties the list so far; then the user's own helpers again, in order.
        config.emplace_back("credential.helper", "");
        for (const auto& e : entries)
            if (from_user(e) && std::regex_match(e.key, kCredentialHelper)) config.emplace_back(e.key, e.value);
    }
    return out;
}

}  // namespace corvane::workspace
